// Plays one standard MIDI file through the music device of the real host until the song ends,
// to check from outside that sound really reaches the audio device:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.pcm music_probe SONG.mid [PLAYS]
// With PLAYS above 1 the song is started again by the loop poll after each end, as the games'
// wait loops do. Prints the drivers' detect code and, for each play, the first is-done answer and
// when the song ended. Exit status 0 when every play ended (at once, without drivers), 3 when a
// song was still playing long after its length, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/machine.h"
#include "pc/music.h"

int main(int argc, char** argv) {
  const int plays = argc == 3 ? std::atoi(argv[2]) : 1;
  if (argc < 2 || argc > 3 || plays < 1) {
    std::fprintf(stderr, "usage: music_probe SONG.mid [PLAYS]\n");
    return 2;
  }
  const std::string song = argv[1];
  std::ifstream in(song, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const double length = pc::midiFileSeconds(bytes.str());
  const double limit = (length > 0 ? length : 0) + 10;

  auto machine = pc::Machine::fromEnvironment("music_probe");
  pc::Music& music = machine->music();
  std::printf("drivers %d\n", music.detectMusicDrivers());
  std::printf("length %.3f s\n", length);
  std::printf("open %ld\n", music.openMidiFile(song));
  const int handle = music.loadMidiFile();
  music.playMidi(handle);
  int status = 0;
  for (int play = 1; play <= plays; ++play) {
    if (play > 1) music.loopMidi();
    const double start = machine->elapsed();
    int done = music.isMusicDone();
    std::printf("play %d: first is-done %d, ", play, done);
    while (done == 0 && machine->elapsed() - start < limit) done = music.isMusicDone();
    const double played = machine->elapsed() - start;
    if (done == 0) {
      std::printf("still playing after %.3f s\n", played);
      status = 3;
      break;
    }
    std::printf("ended after %.3f s\n", played);
    std::fflush(stdout);
  }
  music.stopMidi();
  music.freeMidi(handle);
  return status;
}
