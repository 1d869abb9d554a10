/*
 * Drives the DOS command interpreter through a replay machine in a scratch directory and checks
 * what a typed line leaves behind: screen text, files, the trace and a child program's report. The
 * fixture builds a machine before a test runs and collects its text output in one stream. A test
 * writes its input files, passes lines to the interpreter and compares the collected output with
 * expected lines. That output piles up across commands, so a test that runs several either clears
 * the stream in between or expects the sum. Programs are represented by argv_probe, which writes
 * the directory, environment and arguments it received to argv_probe.txt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/replay_host.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::failureOf;
using testsupport::hasShape;

// A fresh current directory, a replay machine whose text output is kept, and the trace beside
// the directory (the short label keeps the prompts within a line).
class CommandScratch : public testsupport::ScratchDirectoryTest {
 protected:
  CommandScratch() : ScratchDirectoryTest("cmd", "work") {}
  // The base class goes first because the machine takes its snapshot and trace paths from the
  // scratch directory.
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    start("");
  }
  // Reverse of SetUp: the machine goes before the directory that its trace path points into.
  void TearDown() override {
    machine_.reset();
    ScratchDirectoryTest::TearDown();
  }

  // Replaces the machine with one that replays the given script. A script can be given just at
  // construction, so a test that needs keys calls this again. The old machine is destroyed before
  // the output is emptied and before a new one takes the same trace path.
  void start(const std::string& script) {
    machine_.reset();
    out_.str("");
    pc::ReplayOptions options;
    options.programName = "command_test";
    options.scriptText = script;
    options.snapDir = dir_.string();
    options.tracePath = (dir_ / "trace.txt").string();
    options.textOut = &out_;
    options.errorOut = &errors_;
    machine_ = std::make_unique<pc::Machine>(pc::makeReplayHost(options), "command_test");
  }

  void run(const std::string& line) { machine_->dos().runCommand(line); }

  std::vector<std::string> lines() { return testsupport::splitLines(out_.str()); }
  // Read while the machine is still alive, so the checks on it rely on trace lines reaching the
  // disk as the commands run, not at shutdown.
  std::string trace() { return contents((dir_ / "trace.txt").string()); }

  static void write(const std::string& name, const std::string& bytes) {
    testsupport::writeFileBytes(name, bytes);
  }
  static std::string contents(const std::string& name) { return testsupport::readFileBytes(name); }
  // What the probe child wrote: its directory, whether it saw a replay script, its arguments.
  static std::vector<std::string> probeReport() {
    return testsupport::splitLines(contents("argv_probe.txt"));
  }
  // The full report expected from argv_probe: started in the work directory, no replay variable in
  // its environment, then one "arg" line per argument. Comparing whole reports catches extra or
  // split arguments too.
  std::vector<std::string> probeArgs(const std::vector<std::string>& args) {
    std::vector<std::string> expected{"cwd " + workDir_.string(), "replay unset"};
    for (const std::string& a : args) expected.push_back("arg " + a);
    return expected;
  }
  // Directory iteration has no defined order, so expected listings are built by iterating the same
  // directory instead of sorting. Names with a leading dot are left out, as dir leaves them out.
  // Call it while the directory holds what the command saw.
  static std::vector<std::string> shownOrder(const std::string& pattern) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      if (name[0] != '.' && pc::matchesDosPattern(pattern, name)) names.push_back(name);
    }
    return names;
  }

  // Declared before machine_, which keeps pointers to both streams: members are destroyed in
  // reverse order, so the streams outlive the machine.
  std::ostringstream out_, errors_;
  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(CommandScratch, MoreThan124CharactersIsRefusedBeforeAnythingStarts) {
  // "argv_probe " takes 11 characters, leaving 113 for the argument to reach exactly 124.
  const std::string longest = "argv_probe " + std::string(124 - 11, 'x');
  ASSERT_EQ(longest.size(), 124u);
  // The 125th character turns the line into failure 5. Neither the probe's report nor a trace
  // entry may exist afterwards, so the length is checked before the command is recorded or
  // started.
  EXPECT_EQ(failureOf([&] { run(longest + "y"); }), 5);
  EXPECT_FALSE(fs::exists("argv_probe.txt"));
  EXPECT_EQ(trace().find("command"), std::string::npos);

  run(longest);
  EXPECT_EQ(probeReport(), probeArgs({std::string(113, 'x')}));
  EXPECT_NE(trace().find("command " + longest + "\n"), std::string::npos);
}

TEST_F(CommandScratch, DirListsWideAndLong) {
  write("a.vtl", "12345");
  write("rock.vtl", std::string(267, 'x'));
  // The leading dot keeps this file out of the listing and out of the totals: 5 + 267 = 272 bytes
  // in 2 files.
  write(".hidden.vtl", "x");
  write("b.bsv", "x");
  fs::create_directory("maps");

  run("dir *.vtl /w");
  std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], " Volume in drive C has no label");
  EXPECT_EQ(l[1], " Directory of " + workDir_.string());
  EXPECT_EQ(l[2], "");
  std::string wide;
  // Wide entries fill columns of 15: "a.vtl" is followed by 10 blanks, "rock.vtl" by 7. The blanks
  // after the last name of the row are not printed, hence the cut in the comparison.
  for (const std::string& n : shownOrder("*.vtl")) wide += n + std::string(15 - n.size(), ' ');
  EXPECT_EQ(l[3], wide.substr(0, wide.find_last_not_of(' ') + 1));
  EXPECT_EQ(l[4], "        2 file(s)            272 bytes");
  // The free space differs from one disk to the next, so its shape and the line's length are
  // checked and not its value. " bytes free" accounts for the last 11 of the 43 characters, which
  // pins the right-aligned figure to column 32.
  EXPECT_TRUE(hasShape(l[5].substr(l[5].find_first_not_of(' ')), "+ bytes free")) << l[5];
  EXPECT_EQ(l[5].size(), 18u + 14u + 11u);

  out_.str("");
  // Upper case and no extension, yet a.vtl is listed: name matching ignores case. Without /w an
  // entry has its own line with name and extension apart, then size, date and time.
  run("DIR A");  // no extension: every extension of that name
  l = lines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_TRUE(hasShape(l[3], "a        vtl         5 ##-##-##  ~#:##^"))
      << l[3];
  EXPECT_EQ(l[4], "        1 file(s)              5 bytes");

  out_.str("");
  run("dir /w");
  l = lines();
  // A directory stands in brackets in the wide listing, and a dot file stays hidden even when no
  // pattern is given.
  EXPECT_NE(l[3].find("[maps]"), std::string::npos);
  EXPECT_EQ(l[3].find("hidden"), std::string::npos);
}

TEST_F(CommandScratch, DirWithoutAMatchSaysFileNotFound) {
  run("dir *.bsv");
  // The message takes the place of entries and totals alike, so exactly four lines appear.
  EXPECT_EQ(lines(), (std::vector<std::string>{" Volume in drive C has no label",
                                               " Directory of " + workDir_.string(), "",
                                               "File not found"}));
}

// Input and output that are no terminal (as under the replay host) see no pause: the key stays
// for whatever reads next. The pause at a terminal is shown by the program tests.
TEST_F(CommandScratch, DirPausesOnlyAtATerminal) {
  for (int i = 0; i < 30; ++i) write("t" + std::to_string(i) + ".vtl", "x");
  // The key has to be in the script before the listing runs. If /p took it, the inkey call at the
  // end would come back without "x".
  start("key x\n");
  run("dir *.vtl /p");
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 35u);  // 3 header lines, 30 entries, 2 footer lines
  EXPECT_EQ(std::count(l.begin(), l.end(), "Press any key to continue . . ."), 0);
  EXPECT_EQ(l[33], "       30 file(s)             30 bytes");
  EXPECT_EQ(machine_->inkey(), "x");
}

TEST_F(CommandScratch, CopyOneFileAndWildcardsIntoADirectory) {
  // The explicit length of 29 is 11 bytes for the first line, 17 for the second and 1 for the end
  // mark 0x1A. Copying must keep that mark and the line ends as they are.
  const std::string batch("@echo off\r\ncopy vek.bat %1\r\n\x1a", 29);
  write("vekdata.vdt", batch);
  run("copy vekdata.vdt vekdata.bat");
  EXPECT_EQ(contents("vekdata.bat"), batch);
  EXPECT_EQ(lines(), (std::vector<std::string>{"        1 file(s) copied"}));
  // The trace holds the command first and then the file it wrote, on adjoining lines.
  EXPECT_NE(trace().find("command copy vekdata.vdt vekdata.bat\nwrite vekdata.bat\n"), std::string::npos);

  write("grass.vtl", "g");
  write("rock.vtl", "r");
  fs::create_directory("newgame");
  out_.str("");
  // A wildcard copy lists the source names before the count, while the single named copy above
  // showed the count alone. The upper-case pattern still matches the lower-case files.
  run("copy *.VTL newgame");
  EXPECT_EQ(contents("newgame/grass.vtl"), "g");
  EXPECT_EQ(contents("newgame/rock.vtl"), "r");
  std::vector<std::string> expected = shownOrder("*.vtl");
  expected.push_back("        2 file(s) copied");
  EXPECT_EQ(lines(), expected);

  out_.str("");
  // A wildcard in the target is filled from the source name: vekdata.vdt becomes vekdata.txt.
  run("copy *.vdt *.txt");
  EXPECT_EQ(contents("vekdata.txt"), batch);
}

// Many files onto one name are joined in the order of the directory listing, as one copy.
TEST_F(CommandScratch, CopyJoinsSeveralFilesIntoOne) {
  write("b.txt", "second\r\n");
  write("a.txt", "first\r\n");
  // The explicit length keeps the zero byte, so a copy that handled contents as C strings would
  // come out short: 8 + 7 + 6 = 21 bytes.
  write("c.txt", std::string("third\0", 6));
  // Longer than the result, so leftover bytes show up if the target is not cut to length.
  write("all.dat", "an earlier file that is longer than the joined one, by far");
  std::vector<std::string> order;  // the order dir shows them in
  // Taken before the copy, since creating files can change the order in which the directory is
  // walked.
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().extension() == ".txt") order.push_back(e.path().filename().string());
  run("copy *.txt all.dat");
  std::string joined;
  for (const std::string& name : order) joined += contents(name);
  EXPECT_EQ(contents("all.dat"), joined);
  EXPECT_EQ(joined.size(), 21u);
  std::vector<std::string> expected = order;
  // Three sources are listed but one file is counted, because the count is of files made.
  expected.push_back("        1 file(s) copied");
  EXPECT_EQ(lines(), expected);
}

TEST_F(CommandScratch, CopyTakesNamesInOtherLettersAndCodePage437) {
  // On disk the name is UTF-8, where the accented letter is C3 A9; the typed line has the same
  // letter as the single byte 82 of code page 437. The copy takes the spelling found on disk, and
  // the existing NewGame is used in place of a new directory.
  write("caf\xc3\xa9.vtl", "tile");
  fs::create_directory("NewGame");
  run("copy CAF\x82.VTL newgame");
  EXPECT_EQ(contents("NewGame/caf\xc3\xa9.vtl"), "tile");
  EXPECT_EQ(lines(), (std::vector<std::string>{"        1 file(s) copied"}));
}

TEST_F(CommandScratch, CopyRefusesWhatItCannotDo) {
  write("rock.vtl", "rock");
  fs::create_directories("sub/rock.vtl");  // the copy's target is taken by a directory
  const struct {
    const char* line;
    std::vector<std::string> output;
  } cases[] = {
      {"copy nothing.vdt vekdata.bat", {"File not found", "        0 file(s) copied"}},
      {"copy *.bsv pictures", {"File not found", "        0 file(s) copied"}},
      {"copy rock.vtl rock.vtl", {"File cannot be copied onto itself", "        0 file(s) copied"}},
      {"copy rock.vtl sub", {"File creation error", "        0 file(s) copied"}},
      {"copy rock.vtl nodir/rock.vtl", {"Path not found", "        0 file(s) copied"}},
      {"copy", {"Required parameter missing"}},
  };
  for (const auto& c : cases) {
    out_.str("");
    run(c.line);
    EXPECT_EQ(lines(), c.output) << c.line;
  }
  // The refused copy onto itself must not have emptied its source, so the two names are compared
  // before the target is opened for writing. The failed copies also leave no empty target behind.
  EXPECT_EQ(contents("rock.vtl"), "rock");
  EXPECT_FALSE(fs::exists("vekdata.bat"));
  EXPECT_FALSE(fs::exists("pictures"));
}

TEST_F(CommandScratch, BatchFilesTakeTheirArguments) {
  write("src.txt", "payload");
  // One line each for the parts of batch syntax: %0 is the name as typed, an absent %3 becomes
  // nothing, %% is a single percent sign, rem and labels do nothing, and "echo." prints an empty
  // line.
  write("setup.bat",
        "@echo off\r\n"
        "echo first %1 second %2 name %0 missing [%3] percent %%\r\n"
        "rem copy src.txt never.txt\r\n"
        ":label\r\n"
        "copy %1 %2\r\n"
        "echo.\r\n"
        "echo done\r\n");
  run("SETUP src.txt dst.txt");
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "first src.txt second dst.txt name SETUP missing [] percent %",
                         "        1 file(s) copied", "", "done"}));
  EXPECT_EQ(contents("dst.txt"), "payload");
  EXPECT_FALSE(fs::exists("never.txt"));
  // The trace has the batch line itself, then the lines inside it, without their leading @ and
  // with %1 and %2 already filled in.
  EXPECT_NE(trace().find("command SETUP src.txt dst.txt\ncommand echo off\n"), std::string::npos);
  EXPECT_NE(trace().find("command copy src.txt dst.txt\nwrite dst.txt\n"), std::string::npos);
}

TEST_F(CommandScratch, BatchFilesEchoUntilToldNotToAndStopAtTheEndMark) {
  // The literal is split after \x1a because the e and c of "echo" are hexadecimal digits and would
  // be read as part of the escape. The line before the mark ends in a bare newline, which counts
  // as a line end too.
  write("show.BAT", std::string("echo hi\r\necho\r\necho off\r\necho\r\necho quiet\n\x1a" "echo after\r\n"));
  run("show.bat");
  // While echo is on, a line is shown as an empty line, the prompt and the command. "echo off" is
  // still shown itself, and the two commands after it give just their output.
  EXPECT_EQ(lines(), (std::vector<std::string>{"", workDir_.string() + ">echo hi", "hi", "",
                                               workDir_.string() + ">echo", "ECHO is on", "",
                                               workDir_.string() + ">echo off", "ECHO is off",
                                               "quiet"}));
}

TEST_F(CommandScratch, ABatchFileStartedFromAnotherTakesItsPlace) {
  // Starting second.bat is a jump and not a call: nothing returns to run the last line of
  // first.bat. Inside second.bat, %0 and %1 come from the line that started it.
  write("first.bat", "@echo off\r\nsecond.bat from-first\r\necho never\r\n");
  write("second.bat", "@echo off\r\necho second ran as %0 with %1\r\n");
  run("first");
  EXPECT_EQ(lines(), (std::vector<std::string>{"second ran as second.bat with from-first"}));
}

TEST_F(CommandScratch, ABatchFileNeverFallsBackOnItself) {
  // Without a program of that name, the line must not start the batch file it stands in again.
  write("nosuch.bat", "@echo off\r\nnosuch\r\necho after\r\n");
  run("nosuch");
  // An unknown command does not end the batch file, so "after" is still printed.
  EXPECT_EQ(lines(), (std::vector<std::string>{"Bad command or file name", "after"}));
}

TEST_F(CommandScratch, ProgramsAreFoundWithoutRegardToCase) {
  // Set here so that the probe's "replay unset" line proves the variable is taken out of a child's
  // environment; otherwise a child would try to replay a script as well.
  setenv("VEKPC_REPLAY", "/nonexistent/script", 1);
  run("ARGV_Probe one  two");
  unsetenv("VEKPC_REPLAY");
  EXPECT_EQ(probeReport(), probeArgs({"one", "two"}));
  EXPECT_TRUE(lines().empty());

  // On PATH, after the programs' own directory.
  fs::create_directory(dir_ / "tools");
  fs::create_symlink(fs::path(VEK_BIN_DIR) / "argv_probe", dir_ / "tools" / "MyTool");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The search has to get past a directory that does not exist and an empty entry before it
  // reaches tools, where "mytool" matches MyTool.
  setenv("PATH", ("/nonexistent::" + (dir_ / "tools").string()).c_str(), 1);
  // Removes the earlier report so that it cannot pass for the second run's.
  fs::remove("argv_probe.txt");
  run("mytool x");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(probeReport(), probeArgs({"x"}));
}

TEST_F(CommandScratch, ANameThatNamesNothingIsABadCommand) {
  // A file that exists but is neither a program nor a batch file is as bad a command as a name
  // that is not there.
  write("notes.txt", "x");
  for (const char* line : {"nosuchprogram a b", "notes.txt", "./nothing", "nothing.bat"}) {
    out_.str("");
    run(line);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Bad command or file name"})) << line;
  }
}

TEST_F(CommandScratch, TypedTextPassesThroughUnchangedAndIsNeverRun) {
  // Each word would mean something to a Unix shell: quoting, a second command, substitution, a
  // pipe, redirection or a file pattern. They must arrive letter for letter, split at blanks
  // alone. The double quotes around the first argument are the exception and are taken off.
  const std::vector<std::string> words{"it's", "a;b", "$(touch", "pwned)", "`touch",
                                       "pwned2`", "x|y&z", ">out", "*"};
  std::string line = "argv_probe \"quoted dir\"";
  for (const std::string& w : words) line += " " + w;
  run(line);
  std::vector<std::string> expected{"quoted dir"};
  expected.insert(expected.end(), words.begin(), words.end());
  EXPECT_EQ(probeReport(), probeArgs(expected));

  // The same words through a batch file's %1 to %9.
  write("vekdata.bat", "@echo off\r\nargv_probe %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  fs::remove("argv_probe.txt");
  // Exactly nine words, one for each of %1 to %9.
  run("vekdata.bat a;b $(touch pwned) `touch pwned2` |x &y >out \"q");
  // The quote left open runs to the end of the line.
  EXPECT_EQ(probeReport(),
            probeArgs({"a;b", "$(touch", "pwned)", "`touch", "pwned2`", "|x", "&y", ">out", "q"}));
  // Names that would appear if a shell had run the touch commands or followed the redirection.
  for (const char* name : {"pwned", "pwned)", "pwned2", "pwned2`", "out", "z"})
    EXPECT_FALSE(fs::exists(name)) << name;
}

TEST_F(CommandScratch, AProgramComesBeforeABatchFileOfTheSameName) {
  // As VEK.BAT starts vek: the program's name inside its own batch file is the program.
  write("argv_probe.bat", "@echo off\r\nargv_probe from-batch\r\n");
  // With the extension typed, the batch file is run; the bare name inside it then finds the
  // program, so the file does not start itself over and over.
  run("ARGV_PROBE.BAT");
  EXPECT_EQ(probeReport(), probeArgs({"from-batch"}));
}

// A double-quoted stretch is one word with its blanks, for programs, for %1 to %9 (which hand the
// quotes on) and for copy's names.
TEST_F(CommandScratch, QuotedWordsKeepTheirBlanks) {
  fs::create_directory("my game");
  // A decoy: if "my game" were split at its blank, the copy would land in this directory
  // unnoticed.
  fs::create_directory("my");
  write("src.txt", "payload");
  write("setup.bat", "@echo off\r\nargv_probe %1 x%2y\r\ncopy src.txt %1/\r\ncopy \"src.txt\" %2.txt\r\n");
  // %1/ becomes "my game"/ and x%2y becomes x"two  blanks"y. Quotes may thus open and close in
  // mid-word, and the text around them stays part of the same word.
  run("setup \"my game\" \"two  blanks\"");
  EXPECT_EQ(probeReport(), probeArgs({"my game", "xtwo  blanksy"}));
  EXPECT_EQ(contents("my game/src.txt"), "payload");
  EXPECT_EQ(contents("two  blanks.txt"), "payload");
  EXPECT_FALSE(fs::exists("my/src.txt"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"        1 file(s) copied", "        1 file(s) copied"}));
}

TEST_F(CommandScratch, IfExistRunsItsCommandByWhatIsThere) {
  fs::create_directory("game dir");
  // The directory has its own title but no battle music, so the first copy must be skipped and the
  // second made.
  write("game dir/title.mid", "own");
  write("title.mid", "suite");
  write("battle.mid", "suite");
  write("fill.bat",
        "@echo off\r\n"
        "if not exist %1/title.mid copy title.mid %1/\r\n"
        "if not exist %1/battle.mid copy battle.mid %1/\r\n"
        "IF EXIST %1/title.mid echo has a title\r\n"
        "if exist %1/nothing.mid echo never\r\n"
        "if exist\r\n"
        "if maybe title.mid echo never\r\n"
        "if not exist nothing.mid\r\n");
  run("fill \"game dir\"");
  EXPECT_EQ(contents("game dir/title.mid"), "own");
  EXPECT_EQ(contents("game dir/battle.mid"), "suite");
  // The three syntax errors come from a missing name, an unknown condition, and a true condition
  // with no command after it. None of them stops the batch file.
  EXPECT_EQ(lines(), (std::vector<std::string>{"        1 file(s) copied", "has a title", "Syntax error",
                                               "Syntax error", "Syntax error"}));
}

// The outcome names the first copy that failed, what was to go where and why, and stays empty
// when every copy was made; a batch file goes no further than a failed copy.
TEST_F(CommandScratch, TheOutcomeNamesTheFirstCopyThatFailed) {
  write("a.txt", "a");
  write("two.bat", "@echo off\r\ncopy a.txt %1/\r\ncopy missing.txt %1/\r\necho after\r\n");
  fs::create_directory("there");
  const struct {
    const char* line;
    const char* trouble;
  } cases[] = {
      {"copy a.txt b.txt", ""},
      {"two there", "missing.txt could not be copied to there/: File not found"},
      {"two nowhere", "a.txt could not be copied to nowhere/: Path not found"},
      {"copy a.txt a.txt", "a.txt could not be copied to a.txt: File cannot be copied onto itself"},
      {"copy a.txt b.txt c.txt", "a.txt could not be copied to b.txt: Too many parameters - c.txt"},
      // In code page 437, as the line came.
      {"copy a.txt caf\x82/", "a.txt could not be copied to caf\x82/: Path not found"},
      {"nosuchprogram", ""},
  };
  // The cases share one directory and one output stream. An unknown command leaves the outcome
  // empty: it is reported on the screen, not as copy trouble.
  for (const auto& c : cases)
    EXPECT_EQ(machine_->dos().runCommand(c.line).trouble, c.trouble) << c.line;
  // The batch file ended at its failed copy.
  const std::vector<std::string> shown = lines();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "after"), 0);
  // The copy made before the failing one in the same batch file stays in place.
  EXPECT_EQ(contents("there/a.txt"), "a");
}

}  // namespace
