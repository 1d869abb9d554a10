// The waits for Enter that the engine's screens share (other keys are read and dropped), and the
// printing of a block of lines.
#include "engine/engine.h"
#include "pc/music.h"

namespace engine {

void waitForEnterPollingMusic(Engine& vek) {
  while (vek.machine.inkey() != keys::Enter) vek.machine.music().loopMidi();
}

void waitForEnter(Engine& vek) {
  while (vek.machine.inkey() != keys::Enter) {
  }
}

void printLines(pc::Display& d, const std::vector<const char*>& lines) {
  for (const char* line : lines) d.printLine(line);
}

}  // namespace engine
