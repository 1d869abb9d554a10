#include "pc/synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace pc {

namespace {

void ignoreLog(int, const char*, void*) {}

void quietFluidSynth() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, ignoreLog, nullptr);
  }
}

// A RIFF file of the soundfont kind. Anything else is never handed to the loader, whose helper
// library complains on the error stream about files it cannot read.
bool isSoundfont(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  if (!in.read(head, sizeof head)) return false;
  return std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "sfbk";
}

}  // namespace

std::vector<std::string> Synth::standardSoundfonts() {
  return {
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf3/default-GM.sf3",
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf3/MuseScore_General.sf3",
      "/usr/share/soundfonts/default.sf2",
      "/usr/share/soundfonts/FluidR3_GM.sf2",
      "/usr/share/soundfonts/freepats-general-midi.sf2",
  };
}

Synth::Synth(int sampleRate, const std::vector<std::string>& soundfonts) : sampleRate_(sampleRate) {
  quietFluidSynth();
  const auto found = std::find_if(soundfonts.begin(), soundfonts.end(), isSoundfont);
  if (found == soundfonts.end()) return;

  settings_ = new_fluid_settings();
  if (settings_ == nullptr) return;
  const bool configured =
      fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate) == FLUID_OK &&
      // The game's songs are a few hundred KB of samples at most in use; locking the whole
      // soundfont into memory is not worth it.
      fluid_settings_setint(settings_, "synth.lock-memory", 0) == FLUID_OK &&
      // We reset the channels ourselves when a new song starts, so a song that starts over after
      // its end keeps its last notes ringing.
      fluid_settings_setint(settings_, "player.reset-synth", 0) == FLUID_OK &&
      // The library's default level leaves a busy song's peaks near -16 dB; this one puts them
      // near -8 dB, as loud as other programs' sound without clipping.
      fluid_settings_setnum(settings_, "synth.gain", 0.5) == FLUID_OK;
  if (configured) synth_ = new_fluid_synth(settings_);
  if (synth_ != nullptr) {
    for (auto it = found; it != soundfonts.end(); ++it) {
      if (isSoundfont(*it) && fluid_synth_sfload(synth_, it->c_str(), 1) != FLUID_FAILED) {
        soundfont_ = *it;
        break;
      }
    }
  }
  if (soundfont_.empty()) {
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    synth_ = nullptr;
    delete_fluid_settings(settings_);
    settings_ = nullptr;
  }
}

Synth::~Synth() {
  dropPlayer();
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  if (settings_ != nullptr) delete_fluid_settings(settings_);
}

void Synth::dropPlayer() {
  if (player_ != nullptr) delete_fluid_player(player_);
  player_ = nullptr;
}

bool Synth::play(const std::string& midiBytes, bool freshStart) {
  // A fresh player for every start: a player that has run to its end keeps its old position
  // until the next render, which would make a just-restarted song look finished.
  dropPlayer();
  state_ = SongState::None;
  if (synth_ == nullptr) return false;
  if (freshStart) cutEverything();
  player_ = new_fluid_player(synth_);
  if (player_ == nullptr) return false;
  if (fluid_player_add_mem(player_, midiBytes.data(), midiBytes.size()) != FLUID_OK ||
      fluid_player_play(player_) != FLUID_OK) {
    dropPlayer();
    return false;
  }
  state_ = SongState::Playing;
  muted_ = false;
  mutedFrames_ = 0;
  return true;
}

void Synth::stop() {
  dropPlayer();
  state_ = SongState::None;
  if (synth_ == nullptr) return;
  cutEverything();
  // What is left of the reverb decays unheard until the next song starts.
  muted_ = true;
  mutedFrames_ = 0;
}

void Synth::cutEverything() {
  // The reset alone lets every voice ring through its release; cutting the sounds after it
  // silences the voices within one block. The reverb keeps its tail whatever one does, which is
  // why render() stays quiet after a stop.
  fluid_synth_system_reset(synth_);
  fluid_synth_all_sounds_off(synth_, -1);
}

void Synth::updateState() {
  if (state_ != SongState::Playing || player_ == nullptr) return;
  // The player reports DONE only well after the last event; the ticks tell the end itself. The
  // total is 0 until the player has read the song, and stays 0 when it could not.
  const int total = fluid_player_get_total_ticks(player_);
  if (total > 0 && fluid_player_get_current_tick(player_) >= total) {
    state_ = SongState::Ended;
  } else if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE) {
    state_ = total > 0 ? SongState::Ended : SongState::Refused;
  }
}

void Synth::render(float* frames, int frameCount) {
  if (frameCount <= 0) return;
  // Once the reverb's tail has died away after a stop there is nothing left to render until the
  // next song, and a screen that waits in silence costs the audio thread nothing but the copy.
  constexpr long TailSeconds = 5;
  if (synth_ == nullptr || (muted_ && mutedFrames_ >= TailSeconds * sampleRate_)) {
    std::fill(frames, frames + 2 * static_cast<size_t>(frameCount), 0.0f);
    return;
  }
  if (muted_) mutedFrames_ += frameCount;
  fluid_synth_write_float(synth_, frameCount, frames, 0, 2, frames, 1, 2);
  float* const end = frames + 2 * static_cast<size_t>(frameCount);
  if (muted_) {
    std::fill(frames, end, 0.0f);
  } else {
    for (float* f = frames; f != end; ++f) *f = std::clamp(*f, -1.0f, 1.0f);
  }
  updateState();
}

}  // namespace pc
