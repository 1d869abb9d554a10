// The command interpreter's reading of command lines and batch files with any text: the first
// line of the input is the command line, the rest the batch file b.bat beside it. Whatever the
// text, the interpreter answers with its messages, never outside the data.
//
// Only the built-ins run: an input whose commands would name a program, or whose words could make
// a path outside the scratch directory, is passed over, so that a fuzzer never starts a program
// or writes anywhere else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/command_interpreter.h"
#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/machine.h"
#include "pc/replay_host.h"
#include "testsupport/fuzz_support.h"

namespace {

std::string lowered(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return s;
}

bool isSwitch(const std::string& w) {
  if (w.size() < 2 || w.size() % 2 != 0) return false;
  for (size_t i = 0; i < w.size(); i += 2) {
    const char c = static_cast<char>(w[i + 1] | 0x20);
    if (w[i] != '/' || c < 'a' || c > 'z') return false;
  }
  return true;
}

// A line whose first word is a built-in, with no word that could reach outside.
bool staysInside(const std::string& line, bool batchAllowed) {
  std::vector<std::string> words = pc::splitCommandWords(line);
  if (words.empty()) return true;
  std::string first = lowered(words[0]);
  if (!first.empty() && first[0] == '@') first.erase(0, 1);
  const bool runsBatch = batchAllowed && (first == "b" || first == "b.bat");
  const bool builtin = first == "dir" || first == "copy" || first == "rem" || first == "pause" ||
                       first == "echo" || first.compare(0, 5, "echo.") == 0;
  if (!runsBatch && !builtin) return false;
  if (line.find('\\') != std::string::npos || line.find("..") != std::string::npos) return false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.find('/') == std::string::npos) continue;
    // The batch's arguments are put into its lines, where a slash could join a path.
    if (runsBatch || w.find('%') != std::string::npos || !isSwitch(w)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string commandLine = input.substr(0, cut);
  const std::string batch = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  if (!staysInside(commandLine, true)) return 0;
  std::istringstream lines(batch);
  for (std::string line; std::getline(lines, line, '\n');) {
    if (!staysInside(line.substr(0, line.find('\r')), false)) return 0;
    if (line.find('\r') != std::string::npos && line.find('\r') + 1 < line.size()) return 0;
  }

  fuzzsupport::emptyScratchDirectory();
  ::setenv("PATH", "", 1);
  {
    std::ofstream("b.bat", std::ios::binary) << batch;
    std::ofstream("a.txt", std::ios::binary) << "first";
    std::ofstream("c.vtl", std::ios::binary) << "second";
  }
  std::ostringstream text, errors;
  pc::ReplayOptions options;
  options.programName = "command_fuzz";
  options.scriptText = "key x\nkey y\n";
  options.textOut = &text;
  options.errorOut = &errors;
  pc::Machine machine(pc::makeReplayHost(options), "command_fuzz");
  try {
    machine.dos().runCommand(commandLine);
  } catch (const pc::Failure&) {
  } catch (const pc::ProgramEnd&) {
  }
  return 0;
}
