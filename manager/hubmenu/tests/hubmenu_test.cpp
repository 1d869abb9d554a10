#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/text_rules.h"
#include "manager/hubmenu/manager_menu.h"
#include "pc/display.h"
#include "pc/host.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFileBytes;
using testsupport::splitLines;
using testsupport::writeFileBytes;

const std::vector<std::string> kMenu = {
    "VEK Manager",
    "",
    "This program is designed to help people use VEK",
    "much more easily and to help manage their game.",
    "",
    "Program Version 1.0 -- Designed for use of VEK version 1.0",
    "",
    "Select an Option Below",
    "",
    "1) Start a New Game",
    "2) Test Game",
    "3) Tile Editor",
    "4) Tile Viewer",
    "5) Create Game.VEK and Tile.lst",
    "6) View Contents of Game.VEK",
    "7) Monster Image Editor",
    "8) Import a BSAVED image as a tile",
    "9) Import a BSAVED image as a sprite",
    "A) Import a BSAVED image as a Monster Image",
    "B) Map Editor",
    "",
    "ESC - Exit",
};

const std::vector<std::string> kDialogue = {
    "Please Type in the full path of the",
    "directory which to create the new",
    "game. All directories must already exist.",
    "Type in nothing to cancel.",
};

const std::vector<std::string> kClosing = {
    "Files copied. You should run hubmenu",
    "in your new game directory to edit your game.",
};

// What the template gives a new game directory besides the batch files: the suite's intro
// pictures and songs, which the build lays beside the programs.
const std::vector<std::string> kStarterFiles = {"vekbios.vbf", "egabios.vbf", "zavrin.mid", "title.mid",
                                                "options.mid", "battle.mid", "death.mid"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The manager run in a scratch game directory that holds the two batch files and the suite's
// starter files, with the child probe on PATH under the name of every program the menu starts.
class Hubmenu : public testsupport::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    fs::create_directories(dir_ / "programs");
    for (const char* name : {"vek", "celldraw", "peeker", "lorepad", "lorepeek", "foepaint",
                             "cellgrab", "herograb", "foegrab", "atlaspad"})
      fs::copy_file(CHILD_PROBE, dir_ / "programs" / name);
    for (const char* batch : {"VEK.BAT", "vekdata.vdt"})
      fs::copy_file(fs::path(VEK_SOURCE_DIR) / "manager" / batch, dir_ / batch);
    for (const std::string& name : kStarterFiles) fs::copy_file(fs::path(VEK_BIN_DIR) / name, dir_ / name);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (dir_ / "programs").c_str(), 1);
    ::setenv("HUBMENU_CHILD_LOG", (dir_ / "trace.txt").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("HUBMENU_CHILD_LOG");
    ScratchDirectoryTest::TearDown();
  }

  // Runs the manager on the script; answers the exit status. Afterwards `output` holds the lines
  // it printed, `screen` the 25 rows left on the screen (blanks on the right dropped).
  int run(const std::string& scriptText) {
    std::ostringstream text, errors;
    pc::ReplayOptions options;
    options.programName = "hubmenu";
    options.scriptText = scriptText;
    options.snapDir = dir_.string();
    options.tracePath = (dir_ / "trace.txt").string();
    options.textOut = &text;
    options.errorOut = &errors;
    pc::Machine machine(pc::makeReplayHost(options), "hubmenu");
    const int status = pc::runProgramOn(machine, hubmenu::programInfo(), {},
                                        [](pc::Machine& m, const std::vector<std::string>&) {
                                          hubmenu::runManagerMenu(m);
                                        });
    output = splitLines(text.str());
    screen.clear();
    for (int row = 1; row <= pc::Display::TextRows; ++row)
      screen.push_back(pc::trimRight(machine.display().rowText(row)));
    return status;
  }

  // The trace's commands and children, in order.
  std::vector<std::string> commandsAndChildren() const {
    std::vector<std::string> lines;
    for (const auto& l : splitLines(readFileBytes(dir_ / "trace.txt")))
      if (l.rfind("command ", 0) == 0 || l.rfind("child ", 0) == 0) lines.push_back(l);
    return lines;
  }

  int menusDrawn() const {
    int n = 0;
    for (const auto& l : output) n += l == kMenu[0];
    return n;
  }

  // The rows from the top while they hold what is expected, then blank rows only.
  void expectScreen(const std::vector<std::string>& rows) const {
    ASSERT_EQ(screen.size(), 25u);
    for (size_t r = 0; r < screen.size(); ++r)
      EXPECT_EQ(screen[r], r < rows.size() ? rows[r] : "") << "row " << r + 1;
  }

  std::vector<std::string> output, screen;
  std::string oldPath_;
};

TEST_F(Hubmenu, ShowsTheMenuAndEscEndsLeavingItOnScreen) {
  EXPECT_EQ(run("key esc\n"), 0);
  EXPECT_EQ(output, kMenu);
  expectScreen(kMenu);
  EXPECT_TRUE(commandsAndChildren().empty());
}

// F7 and F8 arrive as NUL and the scan codes of the letters A and B: they stay unchosen.
TEST_F(Hubmenu, KeysOutsideTheTableAreIgnoredWithoutRedraw) {
  EXPECT_EQ(run("key up\nkey f1\nkey f7\nkey f8\nkey right\nkey enter\nkey tab\nkey space\n"
                "key backspace\nkey 0\nkey c\nkey x\nkey Z\nkey ?\nkey del\nkey f12\nkey esc\n"),
            0);
  EXPECT_EQ(output, kMenu);
  EXPECT_TRUE(commandsAndChildren().empty());
}

// Every key starts its program, waits for it to end and draws the menu anew.
TEST_F(Hubmenu, EachKeyRunsItsCommandLineAndRedrawsTheMenu) {
  struct Case {
    const char* key;
    std::vector<std::string> trace;
  };
  const std::vector<Case> cases = {
      {"2", {"command vek.bat", "command echo off", "command vek", "child vek"}},
      {"3", {"command celldraw", "child celldraw"}},
      {"4", {"command peeker", "child peeker"}},
      {"5", {"command lorepad", "child lorepad"}},
      {"6", {"command lorepeek", "child lorepeek"}},
      {"7", {"command foepaint", "child foepaint"}},
      {"8", {"command CELLGRAB", "child cellgrab"}},
      {"9", {"command HEROGRAB", "child herograb"}},
      {"A", {"command FOEGRAB", "child foegrab"}},
      {"a", {"command FOEGRAB", "child foegrab"}},
      {"B", {"command ATLASPAD", "child atlaspad"}},
      {"b", {"command ATLASPAD", "child atlaspad"}},
  };
  std::string script;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    script += std::string("key ") + c.key + "\n";
    expected.insert(expected.end(), c.trace.begin(), c.trace.end());
  }
  EXPECT_EQ(run(script + "key esc\n"), 0);
  std::vector<std::string> seen;
  for (const auto& l : commandsAndChildren())
    if (l.rfind("command rem ", 0) != 0) seen.push_back(l);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(menusDrawn(), static_cast<int>(cases.size()) + 1);
  expectScreen(kMenu);
}

TEST_F(Hubmenu, AMissingProgramsMessageIsWipedByTheRedraw) {
  fs::remove_all(dir_ / "programs");
  fs::remove(dir_ / "VEK.BAT");
  EXPECT_EQ(run("key 3\nkey 2\nkey esc\n"), 0);
  int messages = 0;
  for (const auto& l : output) messages += l == "Bad command or file name";
  EXPECT_EQ(messages, 2);
  EXPECT_EQ(menusDrawn(), 3);
  expectScreen(kMenu);
}

// Every file the template gives, as it lies here, arrived in the directory; the author's own
// files of the same names are kept as they were.
void expectGameDirectory(const fs::path& directory, const std::map<std::string, std::string>& own) {
  for (const char* batch : {"VEK.BAT", "vekdata.vdt"})
    EXPECT_EQ(readFileBytes(directory / batch), readFileBytes(batch)) << batch;
  for (const std::string& name : kStarterFiles) {
    const auto kept = own.find(name);
    EXPECT_EQ(readFileBytes(directory / name), kept == own.end() ? readFileBytes(name) : kept->second)
        << name;
  }
}

TEST_F(Hubmenu, NewGameRunsTheTemplateWithTheTypedDirectory) {
  struct Case {
    std::string answer, commandLine, receiver;
    std::map<std::string, std::string> own;  // the author's files that the directory already holds
  };
  // Blanks around an answer go; a quoted one keeps what stands between its quotes, comma and
  // blanks included, and reaches the template in quotes when it holds blanks.
  const std::vector<Case> cases = {
      {"  plain  ", "vekdata.bat plain", "plain", {}},
      {"\"a,b\"", "vekdata.bat a,b", "a,b", {}},
      {"\" spaced, name \"", "vekdata.bat \" spaced, name \"", " spaced, name ", {}},
      {(dir_ / "my game").string(), "vekdata.bat \"" + (dir_ / "my game").string() + "\"",
       (dir_ / "my game").string(), {}},
      {"authored", "vekdata.bat authored", "authored",
       {{"vekbios.vbf", "1,2,3\r\n"}, {"title.mid", std::string("MThd\0\0\0\6own", 11)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fs::create_directories(c.receiver);
    for (const auto& [name, bytes] : c.own) writeFileBytes(fs::path(c.receiver) / name, bytes);
    fs::remove(dir_ / "trace.txt");
    fs::remove("vekdata.bat");
    ASSERT_EQ(run("key 1\nline " + c.answer + "\n"), 0);
    const std::vector<std::string> commands = commandsAndChildren();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "command copy vekdata.vdt vekdata.bat");
    EXPECT_EQ(commands[1], "command " + c.commandLine);
    EXPECT_EQ(readFileBytes("vekdata.bat"), readFileBytes("vekdata.vdt"));
    expectGameDirectory(c.receiver, c.own);
    ASSERT_GE(output.size(), kMenu.size() + kDialogue.size() + kClosing.size());
    EXPECT_EQ(std::vector<std::string>(output.begin(), output.begin() + 26), joined(kMenu, kDialogue));
    EXPECT_EQ(std::vector<std::string>(output.end() - 2, output.end()), kClosing);
    expectScreen(kClosing);
  }
  EXPECT_FALSE(fs::exists("spaced,"));
  EXPECT_FALSE(fs::exists(dir_ / "my"));
}

// A copy that fails leaves the interpreter's message and the manager's account of it on the
// screen, and the program ends with status 1 without the closing lines.
TEST_F(Hubmenu, NewGameThatCannotCopyShowsWhyAndEndsWithStatus1) {
  writeFileBytes("notes.txt", "keep");
  struct Case {
    std::string answer;
    bool removeTemplate;
    std::vector<std::string> lastLines;
  };
  const std::vector<Case> cases = {
      {"nosuchdir", false,
       {"Path not found", "        0 file(s) copied", "VEK.BAT could not be copied to nosuchdir/: Path not found"}},
      {"~/mygame", false,
       {"Path not found", "        0 file(s) copied", "VEK.BAT could not be copied to ~/mygame/: Path not found"}},
      {"notes.txt", false,
       {"Path not found", "        0 file(s) copied", "VEK.BAT could not be copied to notes.txt/: Path not found"}},
      {"plain", true,
       {"File not found", "        0 file(s) copied", "vekdata.vdt could not be copied to vekdata.bat: File not found"}},
  };
  fs::create_directories("plain");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    if (c.removeTemplate) {
      fs::remove("vekdata.vdt");
      // An old copy must not run in the template's place.
      writeFileBytes("vekdata.bat", "@echo off\r\ncopy VEK.BAT %1/\r\n");
    }
    fs::remove(dir_ / "trace.txt");
    EXPECT_EQ(run("key 1\nline " + c.answer + "\n"), 1);
    ASSERT_GE(output.size(), c.lastLines.size());
    EXPECT_EQ(std::vector<std::string>(output.end() - static_cast<long>(c.lastLines.size()), output.end()),
              c.lastLines);
    EXPECT_EQ(std::find(output.begin(), output.end(), kClosing[0]), output.end());
    // The screen was not cleared: the menu's last rows, the dialogue and the messages stay.
    ASSERT_GE(screen.size(), 25u);
    EXPECT_NE(std::find(screen.begin(), screen.end(), c.lastLines.back()), screen.end());
    EXPECT_NE(std::find(screen.begin(), screen.end(), kDialogue[0]), screen.end());
    // Nothing runs after the failed copy: not the batch file without a fresh template, and not the
    // batch file's later lines.
    const std::vector<std::string> commands = commandsAndChildren();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), c.removeTemplate ? "command copy vekdata.vdt vekdata.bat"
                                                : "command copy VEK.BAT " + c.answer + "/");
  }
  EXPECT_EQ(readFileBytes("notes.txt"), "keep");
  EXPECT_FALSE(fs::exists("plain/VEK.BAT"));
}

TEST_F(Hubmenu, NothingTypedEndsWithoutCommands) {
  // A quoted answer of blanks alone is nothing too: split into words, it would reach the
  // template as no directory at all.
  for (const std::string answers : {"line\n", "line     \n", "line \"\"\n", "line \"   \"\n",
                                    "line a,b\nline\n"}) {
    SCOPED_TRACE(answers);
    fs::remove(dir_ / "trace.txt");
    EXPECT_EQ(run("key 1\n" + answers), 0);
    EXPECT_TRUE(commandsAndChildren().empty());
    EXPECT_FALSE(fs::exists("vekdata.bat"));
    ASSERT_GE(output.size(), 26u);
    EXPECT_EQ(std::vector<std::string>(output.begin(), output.begin() + 26), joined(kMenu, kDialogue));
    int redo = 0;
    for (const auto& l : output) redo += l == "Redo from start";
    EXPECT_EQ(redo, answers.find(',') != std::string::npos ? 1 : 0);
    EXPECT_EQ(std::find(output.begin(), output.end(), kClosing[0]), output.end());
  }
}

// "vekdata.bat " and the directory may make 124 characters at most.
TEST_F(Hubmenu, ADirectoryBeyond112CharactersIsTheStandardFailure) {
  for (const size_t length : {112u, 113u}) {
    SCOPED_TRACE(length);
    const std::string directory(length, 'd');
    fs::create_directories(directory);
    fs::remove(dir_ / "trace.txt");
    const int status = run("key 1\nline " + directory + "\n");
    const std::vector<std::string> commands = commandsAndChildren();
    ASSERT_GE(commands.size(), 1u);
    EXPECT_EQ(commands[0], "command copy vekdata.vdt vekdata.bat");
    if (length == 112) {
      EXPECT_EQ(status, 0);
      ASSERT_GE(commands.size(), 2u);
      EXPECT_EQ(commands[1], "command vekdata.bat " + directory);
      EXPECT_TRUE(fs::exists(fs::path(directory) / "VEK.BAT"));
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(commands.size(), 1u);
      EXPECT_FALSE(fs::exists(fs::path(directory) / "VEK.BAT"));
      // The message is wider than the screen, which goes on in the next row; the output, which
      // is no screen, keeps it one line.
      ASSERT_GE(output.size(), 1u);
      EXPECT_TRUE(testsupport::hasShape(
          output.back(), "Illegal function call in line No line number in module HUBMENU  at address %%%%:%%%%"))
          << output.back();
      const auto row = std::find_if(screen.begin(), screen.end(), [](const std::string& r) {
        return testsupport::hasShape(
            r, "Illegal function call in line No line number in module HUBMENU  at address %%%%:");
      });
      ASSERT_NE(row, screen.end());
      ASSERT_NE(row + 1, screen.end());
      EXPECT_TRUE(testsupport::hasShape(row[1], "%%%%")) << row[1];
      EXPECT_EQ(std::find(output.begin(), output.end(), kClosing[0]), output.end());
    }
  }
}

// The built program, with the batch files the build put beside it, as an author runs it.
TEST_F(Hubmenu, TheBuiltProgramSetsUpAGameDirectory) {
  for (const char* batch : {"VEK.BAT", "vekdata.vdt"}) {
    EXPECT_EQ(readFileBytes(fs::path(VEK_BIN_DIR) / batch),
              readFileBytes(fs::path(VEK_SOURCE_DIR) / "manager" / batch));
    fs::copy_file(fs::path(VEK_BIN_DIR) / batch, batch, fs::copy_options::overwrite_existing);
  }
  fs::create_directories("quest");
  writeFileBytes("script.txt", "key 1\nline quest\n");
  const std::string run = std::string("VEKPC_REPLAY=script.txt ") + VEK_BIN_DIR +
                          "/hubmenu < /dev/null > out.txt 2>&1";
  int status = std::system(run.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFileBytes("out.txt");
  expectGameDirectory("quest", {});
  std::vector<std::string> out = splitLines(readFileBytes("out.txt"));
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(out.end() - 2, out.end()), kClosing);

  writeFileBytes("script.txt", "key 1\nline " + std::string(113, 'q') + "\n");
  status = std::system(run.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  out = splitLines(readFileBytes("out.txt"));
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(testsupport::hasShape(
      out.back(), "Illegal function call in line No line number in module HUBMENU  at address %%%%:%%%%"))
      << readFileBytes("out.txt");
}

// The built program at a terminal, which sends Alt+key as ESC and the key at once.
TEST_F(Hubmenu, AtATerminalAltKeysAndArrowsDoNothingAndEscEnds) {
  testsupport::PseudoTerminalRun menu(std::string(VEK_BIN_DIR) + "/hubmenu", {}, dir_.string(),
                                      {{"VEKPC_TRACE", (dir_ / "trace.txt").string()}});
  ASSERT_TRUE(menu.started());
  ASSERT_TRUE(menu.waitForRaw()) << menu.shown();
  ASSERT_TRUE(menu.waitForText("ESC - Exit")) << menu.shown();
  for (const std::string keys : {"\x1b" "3", "\x1b" "b", "\x1b[A", "\x1b[15~", "\x1b\x1b[B"}) {
    menu.type(keys);
    menu.pause(100);
    EXPECT_TRUE(menu.running()) << testing::PrintToString(keys);
  }
  EXPECT_TRUE(commandsAndChildren().empty());
  menu.type("\x1b");  // Esc alone, with nothing after it
  EXPECT_EQ(menu.exitStatus(), 0);
  EXPECT_TRUE(commandsAndChildren().empty());
  // The menu was drawn once: no key redrew it.
  size_t drawn = 0;
  for (size_t at = 0; (at = menu.shown().find("VEK Manager", at)) != std::string::npos; ++at) ++drawn;
  EXPECT_EQ(drawn, 1u);
}

}  // namespace
