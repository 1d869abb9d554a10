#include "pc/waits.h"

#include "pc/failure.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/music.h"

namespace pc {

namespace {

constexpr double SecondsPerDay = 86400;

// The clock until `seconds` have passed since the first reading; `endEarly` is asked before each
// reading after the first.
template <typename EndEarly>
void readClockFor(Machine& machine, double seconds, EndEarly endEarly) {
  const double start = machine.timer();
  while (!endEarly()) {
    if (secondsBetween(start, machine.timer()) >= seconds) return;
  }
}

}  // namespace

std::string waitForKey(Machine& machine) {
  for (;;) {
    std::string key = machine.inkey();
    if (!key.empty()) return key;
  }
}

std::string waitForKeyPollingMusic(Machine& machine) {
  for (;;) {
    std::string key = machine.inkey();
    machine.music().loopMidi();
    if (!key.empty()) return key;
  }
}

void waitForKeyPending(Machine& machine) {
  while (!machine.keyWaiting()) {
  }
}

void waitForKeyUnlessInputEnded(Machine& machine) {
  try {
    waitForKey(machine);
  } catch (const Failure&) {
    // The input has ended: there is nobody left to wait for.
  }
}

void waitForEnter(Machine& machine) {
  while (machine.inkey() != keys::Enter) {
  }
}

void waitForEnterPollingMusic(Machine& machine) {
  while (machine.inkey() != keys::Enter) machine.music().loopMidi();
}

double secondsBetween(double earlier, double later) {
  const double passed = later - earlier;
  return passed < 0 ? passed + SecondsPerDay : passed;
}

void pauseFor(Machine& machine, double seconds) {
  readClockFor(machine, seconds, [] { return false; });
}

void pauseForOrUntilKey(Machine& machine, double seconds) {
  // Input that has ended brings no key: the pause then lasts its whole time.
  bool inputEnded = false;
  readClockFor(machine, seconds, [&] {
    if (!inputEnded) {
      try {
        return machine.keyWaiting();
      } catch (const Failure& f) {
        if (f.number != failure::InputPastEndOfFile) throw;
        inputEnded = true;
      }
    }
    machine.idle();
    return false;
  });
}

}  // namespace pc
