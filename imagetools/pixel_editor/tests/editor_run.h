// What the editor tests share: a temporary current directory, script lines for the mouse in
// screen pixels, and runs of the editor on a replay machine, whole or until the script is used up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/text_rules.h"
#include "imagetools/pixel_editor/image_editor.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace pixel_editor::testing {

namespace fs = std::filesystem;

// The mouse at screen pixel (x, y); the driver counts two positions per pixel across.
inline std::string mouseAt(int x, int y, int buttons) {
  return "mouse " + std::to_string(2 * x) + " " + std::to_string(y) + " " +
         std::to_string(buttons) + "\n";
}
// The mouse inside the box of image pixel (x, y).
inline std::string mouseOnPixel(int x, int y, int buttons) {
  return mouseAt(4 * x + 1, 4 * y + 2, buttons);
}
// A state that neither paints nor steps: lets the pass that took a key run to its end.
inline std::string mouseIdle() { return mouseAt(300, 190, 0); }

inline std::unique_ptr<pc::Machine> replayMachine(const std::string& name,
                                                  const std::string& script,
                                                  std::ostringstream& errors) {
  pc::ReplayOptions options;
  options.programName = name;
  options.scriptText = script;
  options.snapDir = ".";
  options.errorOut = &errors;
  return std::make_unique<pc::Machine>(pc::makeReplayHost(options), name);
}

// The editor run on the script until it ends or the script is used up (status 124); the machine
// and the editor stay for inspection, the screen still in the editor's mode.
struct EditorRun {
  EditorRun(const EditorValues& values, const std::string& script)
      : machine(replayMachine(values.program.name, script, errors)), editor(*machine, values) {
    try {
      runImageEditor(editor);
    } catch (const pc::ProgramEnd& end) {
      status = end.status;
    }
  }
  pc::Display& display() { return machine->display(); }
  std::string rowText(int row) { return pc::trimRight(machine->display().rowText(row)); }

  std::ostringstream errors;
  std::unique_ptr<pc::Machine> machine;
  ImageEditor editor;
  int status = 0;
};

// The whole program as its main() runs it: the exit status, failures included.
inline int runWholeProgram(const EditorValues& values, const std::string& script) {
  std::ostringstream errors;
  auto machine = replayMachine(values.program.name, script, errors);
  return pc::runProgramOn(*machine, values.program, {},
                          [&values](pc::Machine& m, const std::vector<std::string>&) {
                            runImageEditor(m, values);
                          });
}

// Each test in a fresh empty current directory.
class InTempDir : public testsupport::ScratchDirectoryTest {
 protected:
  int filesInDirectory() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
};

}  // namespace pixel_editor::testing
