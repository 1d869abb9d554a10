// The small command interpreter behind Dos::runCommand. It never hands a line to a shell: the
// built-ins dir, copy and if, batch files and programs are all carried out here, and a program
// gets the words of the line as its arguments, so no typed text can turn into a command of its
// own. As on DOS, a double-quoted stretch keeps its blanks: "/home/me/my game" is one word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.h"

namespace pc {

class Machine;

class CommandInterpreter {
 public:
  explicit CommandInterpreter(Machine& machine);

  // Carries one command line out and waits for its end. Whatever goes wrong in the command is
  // the interpreter's affair and is printed as its message; only the end of the program itself
  // (ProgramEnd) passes through. The outcome names the first copy that failed; a batch file ends
  // at it.
  CommandOutcome run(std::string_view line);

 private:
  struct BatchRun {
    std::string path;
    std::vector<std::string> words;  // %0 (the name as typed) to %9, quotes kept
  };

  // Runs one line; a batch file named by it is answered rather than run, since a batch file
  // started from another takes that one's place.
  std::optional<BatchRun> execute(const std::string& line);
  std::optional<BatchRun> runBatch(const BatchRun& batch);

  void dir(const std::vector<std::string>& words);
  void copy(const std::vector<std::string>& words);
  std::optional<BatchRun> ifCommand(const std::string& line);
  void copyFailed(const std::string& file, const std::string& destination, const std::string& why);
  void echo(const std::string& line, size_t textStart);
  void pause();
  void startProgram(const std::string& path, const std::vector<std::string>& words);

  void printLine(std::string_view text);
  void waitForAnyKey();
  const std::string& programDirectory();

  Machine& machine_;
  // The batch file whose lines are running, "" outside one.
  std::string runningBatch_;
  bool echoOn_ = true;
  std::optional<std::string> programDirectory_;
  CommandOutcome outcome_;
};

// The words of a command line, split on blanks and tabs; nothing else is special.
std::vector<std::string> splitCommandWords(std::string_view line);

}  // namespace pc
