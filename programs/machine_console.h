// Shared by the programs: typed answers (formats/typed_answer.h) on the machine, the prompt
// printed at the display's cursor, the line typed with the machine's line input. Kept out of
// formats, which knows nothing of the Machine.
#pragma once

#include <string>
#include <string_view>

#include "formats/typed_answer.h"
#include "pc/machine.h"

namespace programs {

class MachineConsole : public formats::AnswerConsole {
 public:
  explicit MachineConsole(pc::Machine& machine) : machine_(machine) {}
  void print(std::string_view text) override { machine_.display().print(text); }
  void newLine() override { machine_.display().newLine(); }
  std::string readLine(bool sevenBitOnly) override { return machine_.readLine(sevenBitOnly); }

 private:
  pc::Machine& machine_;
};

}  // namespace programs
