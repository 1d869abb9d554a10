#include "pc/midi_file.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pc {

namespace {

constexpr uint64_t MaxTick = std::numeric_limits<int32_t>::max();  // the synthesizer counts in int

// Reads big-endian numbers and variable-length quantities from [pos, end); every read checks the
// bytes are there and reports false when they are not.
class Reader {
 public:
  Reader(std::string_view bytes, size_t pos, size_t end) : bytes_(bytes), pos_(pos), end_(end) {}

  bool atEnd() const { return pos_ >= end_; }
  size_t pos() const { return pos_; }

  bool byte(uint8_t& out) {
    if (pos_ >= end_) return false;
    out = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool peek(uint8_t& out) const {
    if (pos_ >= end_) return false;
    out = static_cast<uint8_t>(bytes_[pos_]);
    return true;
  }
  bool take(size_t count, std::string& out) {
    if (count > end_ - pos_) return false;
    out.assign(bytes_.substr(pos_, count));
    pos_ += count;
    return true;
  }
  bool skip(size_t count) {
    if (count > end_ - pos_) return false;
    pos_ += count;
    return true;
  }
  bool be(int width, uint32_t& out) {
    out = 0;
    for (int i = 0; i < width; ++i) {
      uint8_t b;
      if (!byte(b)) return false;
      out = (out << 8) | b;
    }
    return true;
  }
  // At most four bytes, as the file format allows (0x0FFFFFFF at most).
  bool varLen(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!byte(b)) return false;
      out = (out << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }

 private:
  std::string_view bytes_;
  size_t pos_;
  size_t end_;
};

// The fixed payload lengths that the synthesizer insists on; a file that breaks them is refused.
bool metaLengthIsValid(uint8_t type, size_t length) {
  switch (type) {
    case 0x2F: return length == 0;  // end of track
    case 0x51: return length == 3;  // tempo
    case 0x54: return length == 5;  // SMPTE offset
    case 0x58: return length == 4;  // time signature
    case 0x59: return length == 2;  // key signature
    default: return true;
  }
}

// One track's events from [pos, end). `truncated` says the chunk claimed more bytes than the file
// holds, in which case the track must reach its end-of-track event within what is there.
bool readTrack(std::string_view bytes, size_t pos, size_t end, bool truncated, MidiTrack& track) {
  Reader in(bytes, pos, end);
  uint64_t tick = 0;
  uint8_t running = 0;  // the running status; 0 when none is in effect
  bool ended = false;
  while (!ended && !in.atEnd()) {
    uint32_t delta;
    if (!in.varLen(delta)) return false;
    tick += delta;
    if (tick > MaxTick) return false;

    MidiEvent event;
    event.tick = static_cast<uint32_t>(tick);
    uint8_t status;
    if (!in.peek(status)) return false;
    if (status < 0x80) {
      if (running == 0) return false;
      status = running;
    } else {
      in.byte(status);
    }
    event.status = status;

    if (status < 0xF0) {
      running = status;
      const int kind = status & 0xF0;
      const size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (!in.take(count, event.data)) return false;
    } else if (status == 0xF0) {
      running = 0;
      uint32_t length;
      if (!in.varLen(length) || !in.take(length, event.data)) return false;
    } else if (status == 0xFF) {
      running = 0;
      uint32_t length;
      if (!in.byte(event.metaType) || !in.varLen(length) || !in.take(length, event.data)) {
        return false;
      }
      if (!metaLengthIsValid(event.metaType, event.data.size())) return false;
      if (event.metaType == 0x51 && event.data == std::string(3, '\0')) return false;
      ended = event.metaType == 0x2F;
    } else {
      // Escaped system exclusive (F7) and the real-time and common messages are not track
      // events the synthesizer accepts.
      return false;
    }
    track.events.push_back(std::move(event));
    track.endTick = static_cast<uint32_t>(tick);
  }
  return ended || !truncated;
}

}  // namespace

std::optional<MidiFile> parseMidiFile(std::string_view bytes) {
  Reader header(bytes, 0, bytes.size());
  std::string id;
  uint32_t length, format, trackCount, division;
  if (!header.take(4, id) || id != "MThd" || !header.be(4, length) || length != 6 ||
      !header.be(2, format) || !header.be(2, trackCount) || !header.be(2, division)) {
    return std::nullopt;
  }
  if (format > 2 || trackCount > MaxMidiTracks || division == 0 || (division & 0x8000) != 0) {
    return std::nullopt;
  }

  MidiFile file;
  file.format = static_cast<int>(format);
  file.division = static_cast<int>(division);
  size_t pos = header.pos();
  while (file.tracks.size() < trackCount) {
    Reader chunk(bytes, pos, bytes.size());
    uint32_t chunkLength;
    if (!chunk.take(4, id) || !chunk.be(4, chunkLength)) return std::nullopt;
    const size_t start = chunk.pos();
    const size_t available = bytes.size() - start;
    if (id == "MTrk") {
      const bool truncated = chunkLength > available;
      const size_t end = truncated ? bytes.size() : start + chunkLength;
      MidiTrack track;
      if (!readTrack(bytes, start, end, truncated, track)) return std::nullopt;
      file.tracks.push_back(std::move(track));
      pos = end;
    } else {
      // Chunks of other kinds are skipped, as the file format asks of readers. The synthesizer
      // refuses a file with a chunk name that is not ASCII, and its player then never ends.
      for (const char c : id)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      if (chunkLength > available) return std::nullopt;
      pos = start + chunkLength;
    }
  }
  return file;
}

double midiSeconds(const MidiFile& file) {
  // Tempo changes of every track act on the whole song; at equal ticks the later track wins,
  // as it does when the tracks are played side by side.
  std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick, microseconds a quarter note
  uint32_t lastTick = 0;
  for (const MidiTrack& track : file.tracks) {
    lastTick = std::max(lastTick, track.endTick);
    for (const MidiEvent& event : track.events) {
      if (event.status == 0xFF && event.metaType == 0x51 && event.data.size() == 3) {
        const auto b = [&](int i) {
          return static_cast<uint32_t>(static_cast<uint8_t>(event.data[i]));
        };
        tempos.emplace_back(event.tick, (b(0) << 16) | (b(1) << 8) | b(2));
      }
    }
  }
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // Ticks times microseconds stay below 2^55, so the sum is exact.
  uint64_t tickMicroseconds = 0;
  uint32_t tick = 0;
  uint32_t tempo = 500000;
  for (const auto& [at, value] : tempos) {
    tickMicroseconds += static_cast<uint64_t>(at - tick) * tempo;
    tick = at;
    tempo = value;
  }
  tickMicroseconds += static_cast<uint64_t>(lastTick - tick) * tempo;
  return static_cast<double>(tickMicroseconds) / (static_cast<double>(file.division) * 1e6);
}

}  // namespace pc
