// A program's main(): build the Machine, run the program's routine, end the program the DOS way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc {

struct ProgramInfo {
  std::string name;          // the executable's name, lower case ("lorepad")
  std::string moduleName;    // shown in the standard failure message ("LOREPAD")
  std::string positionPart;  // "line No line number in " or "line 0 of "
};

// Runs main with a Machine from the environment. A pc::Failure that reaches here ends the program
// with the standard failure message (exit status 1); ProgramEnd ends it with its status; an
// ordinary return with 0. Afterwards the display is back in the mode it started in. The arguments
// reach main in code page 437, as every text of the programs.
int runProgram(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Machine&, const std::vector<std::string>& args)>& main);

// The same for an in-process test, on a given machine; answers the exit status.
int runProgramOn(Machine& machine, const ProgramInfo& info, const std::vector<std::string>& args,
                 const std::function<void(Machine&, const std::vector<std::string>& args)>& main);

// The command-line tail as DOS handed it to a program: the arguments joined by blanks, leading
// blanks skipped, the letters a to z turned into capitals.
std::string commandLineTail(const std::vector<std::string>& args);

// The standard failure message: line break, "<text> in <position>module <MODULE  > at address
// XXXX:XXXX", line break; then, unless input or output is redirected, a line break, "Hit any key
// to return to system", a short pause, the type-ahead discarded, one key, a line break.
void showStandardFailureMessage(Machine& machine, const ProgramInfo& info, int failureNumber);

}  // namespace pc
