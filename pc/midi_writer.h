// Writing standard MIDI files (formats 0 and 1): tracks of tempo changes, program changes and
// notes, each event a delta time in ticks after the one before it. Used to make the demo game's
// songs and test songs. Values out of range are the caller's mistake: std::invalid_argument.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pc {

class MidiTrackWriter {
 public:
  // Microseconds a quarter note, 1..0xFFFFFF (500000 is 120 beats a minute).
  MidiTrackWriter& tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
  // Channels 0..15 (9 is the percussion channel), programs, keys and velocities 0..127.
  MidiTrackWriter& programChange(uint32_t delta, int channel, int program);
  MidiTrackWriter& noteOn(uint32_t delta, int channel, int key, int velocity);
  MidiTrackWriter& noteOff(uint32_t delta, int channel, int key, int velocity = 64);
  // Closes the track; the song's length includes the delta. A track written without one gets one
  // with delta 0. Nothing may follow it.
  MidiTrackWriter& endOfTrack(uint32_t delta = 0);

  // The MTrk chunk.
  std::string chunk() const;

 private:
  void event(uint32_t delta, std::initializer_list<uint8_t> bytes);
  std::string events_;
  bool ended_ = false;
};

// The whole file: format 0 takes exactly one track, format 1 one or more; division is the ticks
// of a quarter note, 1..0x7FFF.
std::string writeMidiFile(int format, int division, const std::vector<MidiTrackWriter>& tracks);

}  // namespace pc
