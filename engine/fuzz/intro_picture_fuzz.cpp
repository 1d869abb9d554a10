// The intro picture files with any contents: the input's first byte picks vekbios.vbf (the
// 256-colour picture) or egabios.vbf (the 16-colour points), the rest is the file. The intro
// draws or ends on its error screen, never outside the data or the screen.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "pc/failure.h"
#include "pc/machine.h"
#include "pc/replay_host.h"
#include "testsupport/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzsupport::emptyScratchDirectory();
  const bool ega = data[0] % 2 == 1;
  std::ofstream(ega ? "egabios.vbf" : "vekbios.vbf", std::ios::binary)
      .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  std::ostringstream text, errors;
  pc::ReplayOptions options;
  options.programName = "vek";
  options.scriptText = ega ? "drivers none\nvideo ega\n" : "drivers none\nvideo vga\n";
  options.textOut = &text;
  options.errorOut = &errors;
  auto machine = std::make_unique<pc::Machine>(pc::makeReplayHost(options), "vek");
  engine::Engine vek{*machine};
  try {
    if (ega)
      engine::showEgaIntro(vek);
    else
      engine::showIntroPicture(vek);
  } catch (const pc::ProgramEnd&) {
  } catch (const pc::Failure&) {
  }
  return 0;
}
