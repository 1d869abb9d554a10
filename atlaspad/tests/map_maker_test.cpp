/*
 * Runs the map maker by command line and by typed answers, and checks the lines it shows, the
 * status it returns and the files it leaves. Most tests go through run(), which plays the program
 * inside the test process on a replay host; the last two start the real binary through the shell,
 * to meet fifos, links and a file size limit as a separate process. Tests write files by relative
 * name and files() lists the same scratch directory, so where a test compares that listing, a
 * leftover temporary file fails it.
 */
#include "atlaspad/map_maker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "atlaspad/map_source.h"
#include "formats/map_file.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::splitLines;

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

const std::string kSource =
    "tiles\n"
    "44444444444444444444\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "41111111111111111112\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "41111111111111111114\n"
    "44444444444444444444\n"
    "\n"
    "exit up closed\n"
    "exit down closed\n"
    "exit left closed\n"
    "exit right 1 east.map\n"
    "\n"
    "text 1 A sign: east lies the sea.\n"
    "\n"
    "event 1 at 3 3 text 1 message\n"
    "\n"
    "encounters 2\n"
    "monsters 1\n"
    "song field.mid\n";

class MapMaker : public testsupport::ScratchDirectoryTest {
 protected:
  // Runs the map maker with these arguments and typed lines; the screen's lines go to `screen`.
  int run(const std::vector<std::string>& args, const std::string& script = "") {
    std::ostringstream text, errors;
    pc::ReplayOptions options;
    options.programName = "atlaspad";
    options.scriptText = script;
    options.snapDir = dir_.string();
    options.textOut = &text;
    options.errorOut = &errors;
    pc::Machine machine(pc::makeReplayHost(options), "atlaspad");
    const int status =
        pc::runProgramOn(machine, atlaspad::programInfo(), args, atlaspad::runMapMaker);
    // Replaces the lines of the previous run, so a test must look at screen before it calls run()
    // again. The error stream is captured separately and not compared.
    screen = splitLines(text.str());
    return status;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    // The iterator gives entries in no fixed order, hence the sort. It does not descend: a
    // subdirectory counts as one name.
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> screen;
};

TEST_F(MapMaker, WritesTheMapFileThatTheEngineReads) {
  writeFileBytes("field.txt", kSource);
  EXPECT_EQ(run({"field.txt", "field.map"}), 0);
  EXPECT_EQ(screen, std::vector<std::string>({"field.map written."}));

  formats::TextReader in(readFileBytes("field.map"));
  formats::MapData map;
  formats::readMapFile(in, map);
  EXPECT_EQ(map, atlaspad::parseMapSource(kSource).map);
  // Tiles are indexed column first, both from 0, so this is the last character of the sixth row.
  // Exits are numbered from 1 in the order up, down, left, right, and their names are padded with
  // blanks, hence the trim below.
  EXPECT_EQ(map.mapTiles(19, 5), 2);
  EXPECT_EQ(pc::trimRight(map.mapExits(4).exitMapFile), "east.map");
  EXPECT_EQ(files(), std::vector<std::string>({"field.map", "field.txt"}));
}

TEST_F(MapMaker, PrintsAMapFileBackAsItsSource) {
  writeFileBytes("field.txt", kSource);
  ASSERT_EQ(run({"field.txt", "field.map"}), 0);
  EXPECT_EQ(run({"--source", "field.map"}), 0);
  EXPECT_EQ(screen, splitLines(kSource));
}

TEST_F(MapMaker, BadSourceIsNamedWithItsLineAndWritesNothing) {
  const std::string oldMap = "an older map that must survive";
  writeFileBytes("field.map", oldMap);
  std::string bad = kSource;
  bad.replace(bad.find("exit left closed"), 16, "exit left 2 west.map");
  writeFileBytes("field.txt", bad);

  EXPECT_EQ(run({"field.txt", "field.map"}), 1);
  EXPECT_EQ(screen,
            std::vector<std::string>(
                {"field.txt line 17: exit kind 2 needs the cell it leads to: exit DIR 2 MAP X Y",
                 "field.map was not written."}));
  // The target existed before the run, so this shows that a refused source does not touch it.
  EXPECT_EQ(readFileBytes("field.map"), oldMap);

  // A name that leaves no room on the line puts the message on a line of its own.
  const std::string longName = std::string(30, 'f') + ".txt";
  // With field.txt the line comes to 9 + 10 + 58 = 77 characters. This name has 34, which would
  // make it 102, too long for an 80-column line.
  writeFileBytes(longName, bad);
  EXPECT_EQ(run({longName, "new.map"}), 1);
  EXPECT_EQ(
      screen,
      std::vector<std::string>(
          {longName + " line 17:", "  exit kind 2 needs the cell it leads to: exit DIR 2 MAP X Y",
           "new.map was not written."}));
  fs::remove(longName);
  EXPECT_EQ(files(), std::vector<std::string>({"field.map", "field.txt"}));  // no temporary left
}

// A file far larger than any map source is refused without being read whole, and a runaway
// word is quoted by its start alone.
TEST_F(MapMaker, HugeSourcesAreRefusedAndLongWordsQuotedShort) {
  writeFileBytes("huge.txt", "tiles\n");
  // Grows the file to 1 GiB, 1024 times the limit, with zero bytes after the first line; no
  // gigabyte has to be written by the test.
  fs::resize_file("huge.txt", std::uintmax_t{1} << 30);
  EXPECT_EQ(run({"huge.txt", "huge.map"}), 1);
  EXPECT_EQ(screen, std::vector<std::string>({"huge.txt is larger than a map source can be (1 MiB).",
                                              "huge.map was not written."}));
  // At 900000 bytes this stays below 1 MiB (1048576), so it passes the size check and reaches the
  // parser, which has to quote the word.
  writeFileBytes("word.txt", std::string(900000, 'w'));
  EXPECT_EQ(run({"word.txt", "word.map"}), 1);
  // The output keeps a message that wraps on the screen as one line: what counts is that the
  // word is quoted by a short start, not whole.
  for (const std::string& line : screen) {
    EXPECT_LE(line.size(), 200u) << line;
    EXPECT_EQ(line.find(std::string(100, 'w')), std::string::npos) << line;
  }
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen.back(), "word.map was not written.");
  EXPECT_EQ(files(), std::vector<std::string>({"huge.txt", "word.txt"}));
}

TEST_F(MapMaker, AsksForBothNamesWhenStartedWithoutArguments) {
  writeFileBytes("field.txt", kSource);
  // One blank separates "line" from the answer, so the second answer is " field.map ". The screen
  // repeats it as typed, but the file is made without the outer blanks.
  EXPECT_EQ(run({}, "line field.txt\nline  field.map \n"), 0);
  EXPECT_EQ(screen, std::vector<std::string>(
                        {"ATLASPAD map maker",
                         "Turns a map source (plain text) into a map file. An empty answer quits.",
                         "Map source to read? field.txt", "Map file to write?  field.map ",
                         "field.map written."}));
  EXPECT_EQ(readFileBytes("field.map"),
            formats::mapFileBytes(atlaspad::parseMapSource(kSource).map));
}

TEST_F(MapMaker, AnEmptyAnswerQuitsWithoutWriting) {
  writeFileBytes("field.txt", kSource);
  // The empty answer is tried at each of the two questions. Quitting is no failure, so the status
  // is 0 both times.
  EXPECT_EQ(run({}, "line\n"), 0);
  EXPECT_EQ(run({}, "line field.txt\nline\n"), 0);
  EXPECT_EQ(files(), std::vector<std::string>({"field.txt"}));
}

TEST_F(MapMaker, RefusesToWriteTheMapOverItsOwnSource) {
  writeFileBytes("field.txt", kSource);
  EXPECT_EQ(run({}, "line field.txt\nline field.txt\n"), 1);
  EXPECT_EQ(screen.back(), "The map file would replace its own source; nothing was written.");
  EXPECT_EQ(readFileBytes("field.txt"), kSource);
}

TEST_F(MapMaker, FilesThatCannotBeReadEndWithAClearMessage) {
  writeFileBytes("notes.txt", "VeKMaP,too short\r\n");
  writeFileBytes("other.txt", "tiles\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string last;
  };
  // One argument alone, or --source without a file, shows the usage text, and its last line is
  // what is compared. other.txt lacks the opening word of a map file; notes.txt has it but ends
  // before the grid does.
  const Case cases[] = {
      {{"--source", "gone.map"},
       "File not found in line No line number in module ATLASPAD at address %%%%:%%%%"},
      {{"gone.txt", "x.map"},
       "File not found in line No line number in module ATLASPAD at address %%%%:%%%%"},
      {{"--source", "other.txt"}, "other.txt is not a map file: it does not begin with VeKMaP."},
      {{"--source", "notes.txt"}, "notes.txt has a tile grid of fewer than 240 cells."},
      {{"x.txt"}, "       atlaspad                   ask for both names"},
      {{"--source"}, "       atlaspad                   ask for both names"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 1);
    ASSERT_FALSE(screen.empty());
    const std::string& shown = screen.back().empty() ? screen[screen.size() - 2] : screen.back();
    EXPECT_TRUE(testsupport::hasShape(shown, c.last)) << shown;
  }
  EXPECT_EQ(files(), std::vector<std::string>({"notes.txt", "other.txt"}));
}

// ---- the real program, against what a file name may stand for ----

// Runs bin/atlaspad in the test's directory with input and output redirected; a prefix such as
// prlimit goes in front. Answers the exit status; the output is left in out.txt.
int runProgram(const std::string& prefix, const std::string& args) {
  // The replay variable is removed from the environment so that a value set for the test run does
  // not reach the program. The arguments are not quoted: the shell splits them, so names must hold
  // no blanks.
  const std::string command = "env -u VEKPC_REPLAY " + prefix + " '" VEK_BIN_DIR "/atlaspad' " +
                              args + " </dev/null >out.txt 2>&1";
  const int status = std::system(command.c_str());
  // Follows the shell's convention for a process ended by a signal: signal 9 gives 137, which
  // cannot be mistaken for the program's own 0 or 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(MapMaker, TheProgramNeverReplacesWhatIsNoFile) {
  writeFileBytes("field.txt", kSource);
  ASSERT_EQ(::mkfifo("myfifo", 0666), 0);
  const bool root = geteuid() == 0;
  std::vector<std::string> targets = {"myfifo"};
  if (root) {
    // Making a device node takes root. The same goes for /dev/null as a target: without root its
    // directory is not writable, and the check would prove little.
    ASSERT_EQ(::mknod("mynull", S_IFCHR | 0666, makedev(1, 3)), 0);
    targets.push_back("mynull");
    targets.push_back("/dev/null");
  }
  for (const std::string& target : targets) {
    // Opening a fifo for writing can block while nobody reads it. The timeout turns such a hang
    // into status 124, which fails the comparison with 1.
    EXPECT_EQ(runProgram("timeout 20", "field.txt " + target), 1) << target;
    EXPECT_NE(readFileBytes("out.txt").find("Path/File access error in line No line number in "
                                            "module ATLASPAD"),
              std::string::npos)
        << target << ": " << readFileBytes("out.txt");
  }
  EXPECT_TRUE(fs::is_fifo("myfifo"));
  if (root) {
    EXPECT_TRUE(fs::is_character_file("mynull"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
  // A link to a map is followed: the map is replaced, the link stays.
  fs::create_directory("maps");
  writeFileBytes("maps/field.map", "old");
  fs::create_symlink("maps/field.map", "link.map");
  EXPECT_EQ(runProgram("", "field.txt link.map"), 0);
  EXPECT_TRUE(fs::is_symlink("link.map"));
  formats::TextReader in(readFileBytes("maps/field.map"));
  formats::MapData map;
  formats::readMapFile(in, map);
  EXPECT_EQ(map, atlaspad::parseMapSource(kSource).map);
  std::vector<std::string> expected = {"field.txt", "link.map", "maps", "myfifo", "out.txt"};
  // The list must stay sorted as files() returns it: "mynull" belongs after "myfifo" at index 3
  // and before "out.txt".
  if (root) expected.insert(expected.begin() + 4, "mynull");
  EXPECT_EQ(files(), expected);
}

TEST_F(MapMaker, TheFileSizeLimitIsAFullDiskThatKeepsTheEarlierMap) {
  writeFileBytes("field.txt", kSource);
  writeFileBytes("field.map", "the earlier map");
  // The limit of 100 bytes is less than the 240 tiles alone need, so the write fails partway. By
  // default the system kills a process that exceeds it; status 1 and the message show that the
  // program lives on to report the failure. Its output in out.txt falls under the same limit.
  EXPECT_EQ(runProgram("prlimit --fsize=100", "field.txt field.map"), 1);
  EXPECT_NE(readFileBytes("out.txt").find("Disk full in line No line number in module ATLASPAD"),
            std::string::npos)
      << readFileBytes("out.txt");
  EXPECT_EQ(readFileBytes("field.map"), "the earlier map");
  EXPECT_EQ(files(), std::vector<std::string>({"field.map", "field.txt", "out.txt"}));
}

}  // namespace
