/*
 * Builds a standard MIDI file in memory as a byte string. Each track call turns its values into
 * bytes and hands them with a delta time to event(), which appends them to events_. chunk() puts
 * the MTrk header in front, and writeMidiFile() joins the chunks behind the MThd header. Every
 * event carries its own status byte; running status is not used.
 */
#include "pc/midi_writer.h"

#include <stdexcept>

namespace pc {

namespace {

void putBigEndian(std::string& out, uint32_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Seven bits a byte, high group first, the top bit set on all but the last: 200 becomes 0x81 0x48.
// The four slots hold 28 bits, so event() must refuse larger deltas first.
void putVarLen(std::string& out, uint32_t value) {
  char groups[4];
  int count = 0;
  do {
    groups[count++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<char>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

void require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

uint8_t dataByte(int value, const char* what) {
  require(value >= 0 && value <= 127, what);
  return static_cast<uint8_t>(value);
}

uint8_t channelStatus(int kind, int channel) {
  require(channel >= 0 && channel <= 15, "MIDI channel out of range");
  return static_cast<uint8_t>(kind | channel);
}

}  // namespace

// Callers' values are checked while the byte list is built, and both checks here precede the first
// append, so a refused event leaves events_ unchanged.
void MidiTrackWriter::event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  require(!ended_, "MIDI event after the end of track");
  require(delta <= 0x0FFFFFFF, "MIDI delta time out of range");
  putVarLen(events_, delta);
  for (uint8_t b : bytes) events_.push_back(static_cast<char>(b));
}

MidiTrackWriter& MidiTrackWriter::tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
  require(microsecondsPerQuarter >= 1 && microsecondsPerQuarter <= 0xFFFFFF,
          "MIDI tempo out of range");
  // High byte first: 500000 is 0x07A120 and goes out as 07 A1 20.
  event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
                static_cast<uint8_t>(microsecondsPerQuarter >> 8),
                static_cast<uint8_t>(microsecondsPerQuarter)});
  return *this;
}

MidiTrackWriter& MidiTrackWriter::programChange(uint32_t delta, int channel, int program) {
  event(delta, {channelStatus(0xC0, channel), dataByte(program, "MIDI program out of range")});
  return *this;
}

MidiTrackWriter& MidiTrackWriter::noteOn(uint32_t delta, int channel, int key, int velocity) {
  event(delta, {channelStatus(0x90, channel), dataByte(key, "MIDI key out of range"),
                dataByte(velocity, "MIDI velocity out of range")});
  return *this;
}

MidiTrackWriter& MidiTrackWriter::noteOff(uint32_t delta, int channel, int key, int velocity) {
  event(delta, {channelStatus(0x80, channel), dataByte(key, "MIDI key out of range"),
                dataByte(velocity, "MIDI velocity out of range")});
  return *this;
}

MidiTrackWriter& MidiTrackWriter::endOfTrack(uint32_t delta) {
  event(delta, {0xFF, 0x2F, 0x00});
  // Set last, because event() refuses everything once it is set.
  ended_ = true;
  return *this;
}

std::string MidiTrackWriter::chunk() const {
  // Closing a copy leaves an unended track open for more events.
  std::string body = events_;
  // The explicit length is needed because the literal starts with a NUL, the zero delta.
  if (!ended_) body += std::string("\x00\xFF\x2F\x00", 4);
  std::string out = "MTrk";
  putBigEndian(out, static_cast<uint32_t>(body.size()), 4);
  return out + body;
}

std::string writeMidiFile(int format, int division, const std::vector<MidiTrackWriter>& tracks) {
  require(format == 0 || format == 1, "MIDI file format must be 0 or 1");
  require(format == 1 || tracks.size() == 1, "a format 0 MIDI file holds exactly one track");
  require(!tracks.empty() && tracks.size() <= 0xFFFF, "MIDI track count out of range");
  // A set top bit would mean SMPTE timing instead of ticks per quarter note.
  require(division >= 1 && division <= 0x7FFF, "MIDI division out of range");
  std::string out = "MThd";
  putBigEndian(out, 6, 4);
  putBigEndian(out, static_cast<uint32_t>(format), 2);
  putBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
  putBigEndian(out, static_cast<uint32_t>(division), 2);
  for (const MidiTrackWriter& track : tracks) out += track.chunk();
  return out;
}

}  // namespace pc
