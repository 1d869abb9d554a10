// The music library: standard MIDI files played through a software synthesizer. Handles are
// small integers; at most the songs the engine loads one after another are alive at once.
// Without the drivers (no synthesizer or no audio device) every operation is silent and
// isMusicDone() answers -1. Where songs sound is the host's song player: the synthesizer, or
// silence on the virtual clock for each song's exact length.
#pragma once

#include <memory>
#include <string>

namespace pc {

class Machine;
class SongPlayer;

class Music {
 public:
  // The machine gives the clock, the polls' yield and the trace.
  Music(SongPlayer& player, Machine& machine);
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // 257 both drivers resident, 256 the MIDI driver only, 1 the sound driver only, 0 neither.
  int detectMusicDrivers();
  // Names the song to load next (the name as given, NUL-terminated or not) and answers the bytes
  // it will need: the file's length + 2048, or 0 when there is no such file. The song becomes the
  // most recently loaded one.
  long openMidiFile(const std::string& fileName);
  // Loads the song of the last openMidiFile and answers its handle (0..255). A file that cannot
  // be opened or read gives a handle that plays nothing; so does -1, the answer when all 256
  // handles are taken.
  int loadMidiFile();
  void playMidi(int handle);
  void stopMidi();
  void freeMidi(int handle);
  // -1 when nothing is playing, 0 while a song plays.
  int isMusicDone();
  // When nothing is playing, the most recently loaded song (unless freed) starts again.
  void loopMidi();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The length of a standard MIDI file in seconds (tempo changes included); -1 when the bytes are
// not a MIDI file that can be played.
double midiFileSeconds(const std::string& bytes);

}  // namespace pc
