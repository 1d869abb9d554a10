// Reading standard MIDI files: the events of every track with their absolute ticks, and the
// song's length in seconds. Only files the synthesizer can play are accepted, so that the length
// the replay host waits for is the length the real sound has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct MidiEvent {
  uint32_t tick = 0;     // from the start of the song
  uint8_t status = 0;    // 0x80..0xEF a channel message, 0xF0 system exclusive, 0xFF meta
  uint8_t metaType = 0;  // meta events only (0x2F end of track, 0x51 tempo, ...)
  std::string data;      // the data bytes: 1 or 2 for channel messages, the payload otherwise

  int channel() const { return status & 0x0F; }
  int kind() const { return status & 0xF0; }  // 0x90 note on, 0xC0 program change, ...
};

struct MidiTrack {
  std::vector<MidiEvent> events;
  uint32_t endTick = 0;  // the tick of the track's last event (its end of track included)
};

struct MidiFile {
  int format = 0;
  int division = 0;  // ticks per quarter note
  std::vector<MidiTrack> tracks;
};

// The most tracks the synthesizer plays from one file.
constexpr int MaxMidiTracks = 128;

// The file, or nothing when the bytes are not a standard MIDI file the synthesizer can play: a bad
// or truncated header or track, SMPTE timing, a zero division or tempo, an unknown status byte,
// more than MaxMidiTracks tracks, or a track longer than the synthesizer counts.
std::optional<MidiFile> parseMidiFile(std::string_view bytes);

// The time at which the last event of any track plays, tempo changes of every track included
// (500000 microseconds a quarter note until the first one).
double midiSeconds(const MidiFile& file);

}  // namespace pc
