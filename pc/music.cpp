#include "pc/music.h"

#include "pc/dos.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/midi_file.h"

namespace pc {

namespace {

constexpr int BothDrivers = 257;
constexpr int HandleCount = 256;
// No song of the suite comes near this; a bigger file is not read into memory at all.
constexpr std::uintmax_t MaxSongBytes = 16u << 20;
struct Song {
  std::string name;
  std::string bytes;   // empty when the song plays nothing
  double seconds = 0;  // its length when it plays
};

// The size of a plain file on disk (a path from diskPathOf: song names are found as DOS found
// them, without regard to letter case).
std::optional<std::uintmax_t> regularFileSize(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The song's bytes when it is a song that plays: a readable standard MIDI file with a length.
Song readSong(const std::string& name) {
  Song song{name, {}, 0};
  const std::string path = diskPathOf(name);
  const auto size = regularFileSize(path);
  if (!size || *size > MaxSongBytes) return song;
  std::ifstream in(path, std::ios::binary);
  if (!in) return song;
  std::string bytes(static_cast<size_t>(*size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  const double length = midiFileSeconds(bytes);
  if (length > 0) {
    song.bytes = std::move(bytes);
    song.seconds = length;
  }
  return song;
}

}  // namespace

struct Music::Impl {
  Impl(SongPlayer& p, Machine& m) : player(p), machine(m) {}

  int driverCode() { return player.driverCode(); }
  bool soundOn() { return driverCode() == BothDrivers; }

  // ---- the song that plays ----
  // Starts a song of the table (one that plays something) and notes when it started. Only the
  // song that just ran to its end starts over without a reset of the channels.
  void start(int handle) {
    Song& song = *songs[static_cast<size_t>(handle)];
    const bool freshStart = handle != lastStarted;
    playing = handle;
    lastStarted = handle;
    startedAt = machine.elapsed();
    if (!player.play(song.bytes, song.seconds, freshStart)) {
      // No player could take it (out of memory): it plays nothing rather than failing anew on
      // every loop poll.
      song.bytes.clear();
      playing = -1;
    }
  }

  // Also cuts the last notes of a song that has just ended.
  void silence() {
    playing = -1;
    lastStarted = -1;
    player.stop();
  }

  // Whether a song still plays; a song whose last event has played is over from then on.
  bool stillPlaying() {
    if (playing < 0) return false;
    if (!soundOn()) {
      playing = -1;
      return false;
    }
    Song& song = *songs[static_cast<size_t>(playing)];
    switch (player.state(machine.elapsed() - startedAt, song.seconds)) {
      case SongPlayer::State::Playing: break;
      case SongPlayer::State::Ended: playing = -1; break;
      case SongPlayer::State::Refused:
        // The synthesizer cannot read it after all: it plays nothing from now on, so loopMidi
        // does not try it again on every poll.
        song.bytes.clear();
        playing = -1;
        break;
      case SongPlayer::State::Stalled: silence(); break;
    }
    return playing >= 0;
  }

  bool validHandle(int handle) const {
    return handle >= 0 && handle < HandleCount && songs[static_cast<size_t>(handle)].has_value();
  }

  void trace(const std::string& line) { machine.trace(line); }
  std::string songLine(const char* what, int handle) {
    return std::string("song ") + what + " " + songs[static_cast<size_t>(handle)]->name +
           " handle " + std::to_string(handle);
  }

  SongPlayer& player;
  Machine& machine;
  std::array<std::optional<Song>, HandleCount> songs;
  std::optional<std::string> opened;  // the name of the last openMidiFile
  int recent = -1;                    // the song loopMidi restarts
  int playing = -1;
  int lastStarted = -1;  // the song the player played last, unless it was cut off
  double startedAt = 0;
};

Music::Music(SongPlayer& player, Machine& machine)
    : impl_(std::make_unique<Impl>(player, machine)) {}
Music::~Music() = default;

int Music::detectMusicDrivers() { return impl_->driverCode(); }

long Music::openMidiFile(const std::string& fileName) {
  // The engine passes zero-terminated text; the name ends at the first NUL.
  const std::string name = fileName.substr(0, fileName.find('\0'));
  impl_->trace("song open " + name);
  impl_->opened = name;
  impl_->recent = -1;
  const auto size = regularFileSize(diskPathOf(name));
  if (!size) return 0;
  return static_cast<long>(*size) + 2048;
}

int Music::loadMidiFile() {
  Impl& m = *impl_;
  int handle = 0;
  while (handle < HandleCount && m.songs[static_cast<size_t>(handle)]) ++handle;
  if (handle == HandleCount) return -1;  // every handle taken: a handle that plays nothing
  m.songs[static_cast<size_t>(handle)] = readSong(m.opened.value_or(""));
  m.trace(m.songLine("load", handle));
  m.recent = handle;
  return handle;
}

void Music::playMidi(int handle) {
  Impl& m = *impl_;
  if (!m.validHandle(handle)) return;
  m.trace(m.songLine("play", handle));
  m.silence();
  if (m.soundOn() && !m.songs[static_cast<size_t>(handle)]->bytes.empty()) m.start(handle);
}

void Music::stopMidi() {
  impl_->trace("song stop");
  impl_->silence();
}

void Music::freeMidi(int handle) {
  Impl& m = *impl_;
  if (!m.validHandle(handle)) return;
  m.trace(m.songLine("free", handle));
  if (m.playing == handle) m.silence();
  if (m.recent == handle) m.recent = -1;
  if (m.lastStarted == handle) m.lastStarted = -1;
  m.songs[static_cast<size_t>(handle)].reset();
}

int Music::isMusicDone() {
  impl_->machine.idle();
  return impl_->stillPlaying() ? 0 : -1;
}

void Music::loopMidi() {
  Impl& m = *impl_;
  m.machine.idle();
  if (m.stillPlaying() || !m.validHandle(m.recent) || !m.soundOn()) return;
  if (m.songs[static_cast<size_t>(m.recent)]->bytes.empty()) return;
  m.trace(m.songLine("restart", m.recent));
  m.start(m.recent);
}

double midiFileSeconds(const std::string& bytes) {
  const std::optional<MidiFile> file = parseMidiFile(bytes);
  return file ? midiSeconds(*file) : -1;
}

}  // namespace pc
