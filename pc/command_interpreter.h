// The small command interpreter behind Dos::runCommand. It never hands a line to a shell: the
// built-ins dir and copy, batch files and programs are all carried out here, and a program gets
// the words of the line as its arguments, so no typed text can turn into a command of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Machine;

class CommandInterpreter {
 public:
  explicit CommandInterpreter(Machine& machine);

  // Carries one command line out and waits for its end. Whatever goes wrong in the command is
  // the interpreter's affair and is printed as its message; only the end of the program itself
  // (ProgramEnd) passes through.
  void run(std::string_view line);

 private:
  struct BatchRun {
    std::string path;
    std::vector<std::string> words;  // %0 (the name as typed) to %9
  };

  // Runs one line; a batch file named by it is answered rather than run, since a batch file
  // started from another takes that one's place.
  std::optional<BatchRun> execute(const std::string& line);
  std::optional<BatchRun> runBatch(const BatchRun& batch);

  void dir(const std::vector<std::string>& words);
  void copy(const std::vector<std::string>& words);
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
};

// The words of a command line, split on blanks and tabs; nothing else is special.
std::vector<std::string> splitCommandWords(std::string_view line);

}  // namespace pc
