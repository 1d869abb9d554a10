// Songs in text, made into standard MIDI files. A song source holds:
//   tempo BPM                          quarter notes a minute (the beat)
//   voice N program P [volume V]       MIDI channel N (9 plays drums) with instrument P
//   N: NOTE NOTE ...                   the voice's notes, appended line after line
// A note is a name and an octave (C4 is middle C; C#4 and Db4 alike) or R for a rest, several
// joined by + into a chord, then its length in beats: none for one beat, *2 for two, /2 for half a
// beat, *3/2 for one and a half. A | is a bar line and only helps the eye; # starts a comment.
// Every voice must last as long as the others, so that the song loops without a stumble.
#pragma once

#include <string>
#include <string_view>

namespace demo {

struct Song {
  std::string midiBytes;  // a format 1 standard MIDI file
  double seconds = 0;     // its length
};

// SourceFault for the first line that is wrong.
Song parseSong(std::string_view source);

}  // namespace demo
