// The waits for Enter that the engine's screens share: other keys are read and dropped.
#include "engine/engine.h"
#include "pc/music.h"

namespace engine {

namespace {
const std::string EnterKey = "\r";
}

void waitForEnterPollingMusic(Engine& vek) {
  while (vek.machine.inkey() != EnterKey) vek.machine.music().loopMidi();
}

void waitForEnter(Engine& vek) {
  while (vek.machine.inkey() != EnterKey) {
  }
}

}  // namespace engine
