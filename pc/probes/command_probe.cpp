// Runs command lines through the command interpreter on the real host, for tests of the terminal
// handed to a child and taken back: "command_probe [--status FILE] LINE...". After the lines it
// prints "back", waits for one key and prints it, so a test sees that its keys arrive again.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/program.h"
#include "pc/waits.h"

int main(int argc, char** argv) {
  const char* statusFile = nullptr;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc) {
      statusFile = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  const pc::ProgramInfo info{"command_probe", "HUBMENU", "line No line number in "};
  const int status = pc::runProgram(
      static_cast<int>(rest.size()), rest.data(), info,
      [](pc::Machine& machine, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) machine.dos().runCommand(line);
        machine.display().printLine("back");
        machine.display().printLine("key " + pc::waitForKey(machine));
      });
  if (statusFile) std::ofstream(statusFile) << status << "\n";
  return status;
}
