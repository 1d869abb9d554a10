// The replay script parser with any script: every line is taken or reported and skipped, and a
// program reading keys, lines, the clock and the mouse from it ends when it is used up.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "pc/failure.h"
#include "pc/machine.h"
#include "pc/replay_host.h"
#include "testsupport/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::emptyScratchDirectory();
  std::ostringstream text, errors;
  pc::ReplayOptions options;
  options.programName = "replay_fuzz";
  options.scriptText.assign(reinterpret_cast<const char*>(data), size);
  options.textOut = &text;
  options.errorOut = &errors;
  pc::Machine machine(pc::makeReplayHost(options), "replay_fuzz");
  bool ended = false;
  // Each command is taken at a read at most; the reads, waits included, go on until the end.
  for (size_t reads = 0; reads < 5 * size + 16 && !ended; ++reads) {
    try {
      switch (reads % 5) {
        case 0: machine.inkey(); break;
        case 1: machine.timer(); break;
        case 2: machine.mouseRead(); break;
        case 3: machine.readLine(reads % 2 == 0); break;
        default: machine.keyWaiting(); break;
      }
    } catch (const pc::ProgramEnd& end) {
      fuzzsupport::check(end.status == 124);
      ended = true;
    } catch (const pc::Failure&) {
    }
  }
  return 0;
}
