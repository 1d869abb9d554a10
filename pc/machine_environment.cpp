// The one place that chooses the host a Machine is built on.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "pc/exit_cleanup.h"
#include "pc/failure.h"
#include "pc/host.h"
#include "pc/program.h"
#include "pc/machine.h"

namespace pc {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::unique_ptr<Machine> Machine::forReplay(const std::string& programName,
                                            const std::string& scriptText,
                                            const std::string& snapDir,
                                            const std::string& tracePath) {
  return std::make_unique<Machine>(makeReplayHost(programName, scriptText, snapDir, tracePath),
                                   programName);
}

std::unique_ptr<Machine> Machine::fromEnvironment(const std::string& programName) {
  const std::string scriptPath = environment("VEKPC_REPLAY");
  if (scriptPath.empty()) return std::make_unique<Machine>(makeRealHost(programName), programName);

  std::string script;
  std::ifstream in(scriptPath, std::ios::binary);
  bool readable = in.is_open();
  if (readable) {
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    readable = !in.bad();
  }
  if (!readable) {
    // An unreadable script is an empty one: the program runs headless until it first asks for
    // input and then ends with the script-ended status, never on the real terminal by mistake.
    std::cerr << "replay: cannot read " << scriptPath << "\n";
    script.clear();
  }
  std::string snapDir = environment("VEKPC_SNAPDIR");
  if (snapDir.empty()) snapDir = ".";
  return std::make_unique<Machine>(
      makeReplayHost(programName, script, snapDir, environment("VEKPC_TRACE")), programName);
}

int runProgram(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Machine&, const std::vector<std::string>& args)>& main) {
  // The programs hold text in code page 437; the command line arrives in UTF-8.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8ToCp437(argv[i]));
  installExitCleanup();
  std::unique_ptr<Machine> machine;
  try {
    machine = Machine::fromEnvironment(info.name);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), failureText(f.number));
    return 1;
  }
  return runProgramOn(*machine, info, args, main);
}

}  // namespace pc
