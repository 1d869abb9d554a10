/*
 * Compiles song text into the bytes of a MIDI file. parseSong reads line by line, gathering the
 * tempo and, per channel, a Voice whose notes parseNote has turned into key numbers and ticks.
 * Only after the last line does it compare the voices' lengths and have voiceTrack write each one
 * as a track, behind a first track that holds the tempo. A voice has to be declared before its
 * first notes, and bad input throws SourceFault with a line number.
 */
#include "demo/song_notation.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

#include "demo/source_fault.h"
#include "pc/midi_writer.h"

namespace demo {

namespace {

constexpr int Division = 480;  // ticks a beat
constexpr int DrumChannel = 9;

struct Note {
  std::vector<int> keys;  // empty for a rest
  uint32_t ticks = 0;
};

struct Voice {
  int program = 0;
  int volume = 100;
  // Kept so that a wrong total length, found only after all lines are read, can be reported at the
  // voice's declaration.
  int firstLine = 0;
  std::vector<Note> notes;
  uint32_t ticks() const {
    uint32_t t = 0;
    for (const Note& n : notes) t += n.ticks;
    return t;
  }
};

// Both bounds are inclusive. stoi stops at the first character that doesn't fit, so comparing used
// with the text's size refuses "12x"; text without a number, or with one too large for an int,
// throws and ends in the same fault.
int parseInt(const std::string& text, int lo, int hi, int lineNo, const std::string& what) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < lo || value > hi)
    throw SourceFault(lineNo, what + " must be a number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ", not '" + text + "'");
  return value;
}

// A key from its name: C4 is 60; sharps (#) and flats (b) move it by one.
int keyOf(const std::string& name, int lineNo) {
  static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                            {'G', 7}, {'A', 9}, {'B', 11}};
  const auto step = name.empty() ? steps.end() : steps.find(name[0]);
  if (step == steps.end()) throw SourceFault(lineNo, "'" + name + "' is no note");
  size_t p = 1;
  int key = step->second;
  // For Db4, D is 2, the flat makes it 1 and octave 4 adds 60, giving 61 just like C#4.
  if (p < name.size() && (name[p] == '#' || name[p] == 'b')) key += name[p++] == '#' ? 1 : -1;
  const int octave = parseInt(name.substr(p), -1, 9, lineNo, "the octave of '" + name + "'");
  key += (octave + 1) * 12;
  if (key < 0 || key > 127) throw SourceFault(lineNo, "'" + name + "' is outside the MIDI keys");
  return key;
}

// "*3/2" and the like after a note: its length in ticks.
uint32_t lengthOf(const std::string& suffix, int lineNo) {
  int times = 1, parts = 1;
  size_t p = 0;
  while (p < suffix.size()) {
    const char op = suffix[p++];
    size_t end = p;
    while (end < suffix.size() && suffix[end] >= '0' && suffix[end] <= '9') ++end;
    if ((op != '*' && op != '/') || end == p)
      throw SourceFault(lineNo, "'" + suffix + "' is no length (use *N and /N)");
    const int n = parseInt(suffix.substr(p, end - p), 1, 64, lineNo, "a length factor");
    (op == '*' ? times : parts) *= n;
    p = end;
  }
  // Checked only after the factors are gathered, so their order is free: *3/2 and /2*3 both give
  // 720 ticks, while /7 is refused because 480 / 7 leaves a remainder.
  if ((Division * times) % parts != 0 || Division * times / parts == 0)
    throw SourceFault(lineNo, "the length '" + suffix + "' does not divide the beat");
  return static_cast<uint32_t>(Division * times / parts);
}

Note parseNote(const std::string& token, int lineNo) {
  const size_t lengthAt = token.find_first_of("*/");
  const std::string pitch = token.substr(0, lengthAt);
  Note note;
  note.ticks = lengthAt == std::string::npos ? Division : lengthOf(token.substr(lengthAt), lineNo);
  // Tested on the whole pitch, so an R inside a chord goes to keyOf and is refused.
  if (pitch == "R") return note;
  std::istringstream parts(pitch);
  for (std::string key; std::getline(parts, key, '+');) note.keys.push_back(keyOf(key, lineNo));
  if (note.keys.empty()) throw SourceFault(lineNo, "'" + token + "' is no note");
  return note;
}

std::string beatsText(uint32_t ticks) {
  std::ostringstream out;
  out << ticks / double(Division);
  return out.str();
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) {
    // Only a # that begins a word starts a comment, which keeps C#4 whole.
    if (w[0] == '#') break;
    out.push_back(w);
  }
  return out;
}

// Times are passed as ticks since the previous event. A one-beat note goes off after 420 ticks and
// leaves a gap of 60 in pending, which the next note-on or the track's end takes up, so the total
// stays true to the notes' lengths. songTicks must not be less than the voice's own ticks, or the
// unsigned subtraction at the end would wrap.
pc::MidiTrackWriter voiceTrack(int channel, const Voice& v, uint32_t songTicks) {
  pc::MidiTrackWriter track;
  if (channel != DrumChannel) track.programChange(0, channel, v.program);
  uint32_t pending = 0;  // ticks since the last event
  for (const Note& n : v.notes) {
    if (n.keys.empty()) {
      pending += n.ticks;
      continue;
    }
    // A short breath before the next note keeps repeated notes apart.
    const uint32_t gap = n.ticks / 8;
    // Only the first key carries the waiting time; the others follow at 0, so a chord starts and
    // stops together.
    for (size_t k = 0; k < n.keys.size(); ++k)
      track.noteOn(k == 0 ? pending : 0, channel, n.keys[k], v.volume);
    for (size_t k = 0; k < n.keys.size(); ++k)
      track.noteOff(k == 0 ? n.ticks - gap : 0, channel, n.keys[k]);
    pending = gap;
  }
  track.endOfTrack(pending + (songTicks - v.ticks()));
  return track;
}

}  // namespace

Song parseSong(std::string_view source) {
  std::istringstream in{std::string(source)};
  int tempo = 0;
  std::map<int, Voice> voices;
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "tempo" && w.size() == 2) {
      tempo = parseInt(w[1], 20, 400, lineNo, "the tempo");
    } else if (w[0] == "voice" && (w.size() == 4 || w.size() == 6) && w[2] == "program" &&
               (w.size() == 4 || w[4] == "volume")) {
      const int channel = parseInt(w[1], 0, 15, lineNo, "the voice's channel");
      if (voices.count(channel)) throw SourceFault(lineNo, "voice " + w[1] + " is given twice");
      Voice& v = voices[channel];
      v.program = parseInt(w[3], 0, 127, lineNo, "the program");
      if (w.size() == 6) v.volume = parseInt(w[5], 1, 127, lineNo, "the volume");
      v.firstLine = lineNo;
    } else if (w[0].size() >= 2 && w[0].back() == ':') {
      const int channel =
          parseInt(w[0].substr(0, w[0].size() - 1), 0, 15, lineNo, "the voice's channel");
      auto v = voices.find(channel);
      if (v == voices.end())
        throw SourceFault(lineNo, "voice " + std::to_string(channel) + " is not declared");
      for (size_t i = 1; i < w.size(); ++i)
        if (w[i] != "|") v->second.notes.push_back(parseNote(w[i], lineNo));
    } else {
      throw SourceFault(lineNo, "expected tempo, voice or the notes of a voice (N: ...)");
    }
  }
  // Accepted tempos start at 20, so 0 can only mean that no tempo line was read.
  if (tempo == 0) throw SourceFault(lineNo, "the song has no tempo line");
  if (voices.empty()) throw SourceFault(lineNo, "the song has no voice");

  uint32_t songTicks = 0;
  for (const auto& [channel, v] : voices) songTicks = std::max(songTicks, v.ticks());
  if (songTicks == 0) throw SourceFault(lineNo, "the song has no notes");
  std::vector<pc::MidiTrackWriter> tracks;
  pc::MidiTrackWriter tempoTrack;
  // At 120 beats a minute this is 500000 microseconds a beat. The division truncates, and the
  // seconds below use the truncated value, so they match the tempo written to the file.
  const uint32_t microseconds = static_cast<uint32_t>(60000000 / tempo);
  tempoTrack.tempo(0, microseconds).endOfTrack(songTicks);
  tracks.push_back(tempoTrack);
  for (const auto& [channel, v] : voices) {
    if (v.ticks() != songTicks)
      throw SourceFault(v.firstLine, "voice " + std::to_string(channel) + " lasts " +
                                         beatsText(v.ticks()) + " beats, the song " +
                                         beatsText(songTicks));
    tracks.push_back(voiceTrack(channel, v, songTicks));
  }
  Song song;
  song.midiBytes = pc::writeMidiFile(1, Division, tracks);
  song.seconds = songTicks / double(Division) * microseconds / 1e6;
  return song;
}

}  // namespace demo
