// A program that ends with the standard failure message, for tests of the end of a program on
// the real terminal and with redirection: "failure_probe [--status FILE] [ega] NUMBER" raises
// failure NUMBER, after switching to the 16-colour mode when asked; without a number it ends
// normally. With --status the exit status is also written to FILE.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pc/failure.h"
#include "pc/program.h"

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
  const pc::ProgramInfo info{"failure_probe", "HUBMENU", "line No line number in "};
  const int status = pc::runProgram(
      static_cast<int>(rest.size()), rest.data(), info,
      [](pc::Machine& machine, const std::vector<std::string>& args) {
        for (const std::string& arg : args) {
          if (arg == "ega") {
            machine.setMode(pc::VideoMode::Ega16);
            machine.display().printLine("in the window");
          } else {
            pc::fail(std::atoi(arg.c_str()));
          }
        }
      });
  if (statusFile) std::ofstream(statusFile) << status << "\n";
  return status;
}
