#include "pc/synth_player.h"

#include <mutex>

#include "pc/synth.h"

namespace pc {

namespace {

constexpr int BothDrivers = 257;
constexpr int MidiDriver = 256;
constexpr int SoundDriver = 1;

// If the audio stream stops pulling samples, a song is taken as ended a while after its length,
// so that no wait for a song can hang. The while is generous: devices without a clock of their
// own (SDL's dummy and disk drivers) run a few percent slow.
double stalledStreamLimit(double seconds) { return seconds * 1.1 + 2.0; }

}  // namespace

SynthPlayer::SynthPlayer(std::function<AudioOutput*()> openAudio)
    : openAudio_(std::move(openAudio)) {}

SynthPlayer::~SynthPlayer() {
  if (streaming_) audio_->stop();
}

void SynthPlayer::start() {
  if (started_) return;
  started_ = true;
  audio_ = openAudio_();
  synth_ = std::make_unique<Synth>(audio_ != nullptr ? audio_->sampleRate() : 44100);
  code_ = (synth_->started() ? MidiDriver : 0) | (audio_ != nullptr ? SoundDriver : 0);
  if (code_ == BothDrivers) {
    audio_->start(&SynthPlayer::renderInto, this);
    streaming_ = true;
  }
}

void SynthPlayer::renderInto(void* user, float* frames, int frameCount) {
  static_cast<SynthPlayer*>(user)->synth_->render(frames, frameCount);
}

int SynthPlayer::driverCode() {
  start();
  return code_;
}

bool SynthPlayer::play(const std::string& midiBytes, double, bool freshStart) {
  if (!streaming_) return false;
  std::lock_guard<AudioOutput> hold(*audio_);
  return synth_->play(midiBytes, freshStart);
}

void SynthPlayer::stop() {
  if (!streaming_) return;
  std::lock_guard<AudioOutput> hold(*audio_);
  synth_->stop();
}

SongPlayer::State SynthPlayer::state(double played, double seconds) {
  if (!streaming_) return State::Ended;
  Synth::SongState now;
  {
    std::lock_guard<AudioOutput> hold(*audio_);
    now = synth_->state();
  }
  if (now == Synth::SongState::Refused) return State::Refused;
  if (now != Synth::SongState::Playing) return State::Ended;
  if (played > stalledStreamLimit(seconds)) return State::Stalled;
  return State::Playing;
}

}  // namespace pc
