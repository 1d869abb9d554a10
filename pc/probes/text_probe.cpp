// A child for the text path's tests: the same text output, placing and typed lines on whatever
// host the environment gives, then the screen's rows on standard error, so that a test can
// compare the bytes each host produced.
#include <cstdlib>
#include <iostream>
#include <string>

#include "pc/display.h"
#include "pc/machine.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  const pc::ProgramInfo info{"text_probe", "TEXTPROBE", "line 0 of "};
  return pc::runProgram(argc, argv, info, [](pc::Machine& m, const std::vector<std::string>& args) {
    const int lines = args.empty() ? 0 : std::atoi(args[0].c_str());
    pc::Display& d = m.display();
    d.print("Hello");
    d.locate(3, 10);
    d.print("X");
    d.locate(3, 20);
    d.print("Y");
    d.locate(4, 5);
    d.print("\x01\x1b\xc9\xcd");
    d.newLine();
    for (int i = 0; i < lines; ++i) {
      d.print("? ");
      const std::string line = m.readLine(false);
      d.print("[" + line + "]");
      d.newLine();
    }
    for (int row = 1; row <= pc::Display::TextRows; ++row) {
      std::string text = d.rowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      std::cerr << text << '\n';
    }
  });
}
