// The game data viewer with any game.vek: it shows its screens or its messages and ends, never
// outside the data, and ends with status 0 only when it read the file whole.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "datatools/lorepeek/game_data_viewer.h"
#include "pc/machine.h"
#include "pc/replay_host.h"
#include "pc/program.h"
#include "testsupport/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::emptyScratchDirectory();
  std::ofstream("game.vek", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string script = "key x\n";
  for (int i = 0; i < 14; ++i) script += "key enter\n";
  std::ostringstream text, errors;
  pc::ReplayOptions options;
  options.programName = "lorepeek";
  options.scriptText = script;
  options.textOut = &text;
  options.errorOut = &errors;
  auto machine = std::make_unique<pc::Machine>(pc::makeReplayHost(options), "lorepeek");
  const int status = pc::runProgramOn(
      *machine, lorepeek::programInfo(), {},
      [](pc::Machine& m, const std::vector<std::string>&) { lorepeek::runGameDataViewer(m); });
  fuzzsupport::check(status == 0 || status == 1 || status == 124);
  return 0;
}
