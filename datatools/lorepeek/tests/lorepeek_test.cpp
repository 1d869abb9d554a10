#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "datatools/lorepeek/game_data_viewer.h"
#include "formats/game_data_file.h"
#include "formats/text_rules.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFileBytes;
using testsupport::splitLines;
using testsupport::writeFileBytes;

using Lines = std::vector<std::string>;

// A screen as the eye compares it: blanks at the ends of rows and empty rows at the bottom
// do not show.
Lines asSeen(Lines rows) {
  for (auto& r : rows) r = pc::trimRight(r);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// ---- the game on file ---------------------------------------------------------------------

formats::GameDataAnswers fixtureAnswers() {
  formats::GameDataAnswers a;
  a.gameTitle = "Quest of Dawn";
  a.gameAuthor = "A. Author";
  a.gameVersion = "1.0";
  a.gameYear = "2026";
  a.startX = 1.5f;
  a.startY = 4;
  for (int level = 1; level <= 10; ++level) {
    a.levelMaxHp(level) = 20.0f + level * 5;
    a.levelStrength(level) = level + 2.0f;
    a.levelAgility(level) = level + 1.0f;
    a.levelVitality(level) = static_cast<float>(level);
    if (level != 10) a.levelExpToNext(level) = level * 10.0f;
  }
  a.currencyName = "gold";
  for (int i = 1; i <= 6; ++i) {
    a.items(i).itemName = "Item " + std::to_string(i);
    a.items(i).itemEffect = i == 1 ? 1.0f : 2.0f;
  }
  for (int i = 1; i <= 5; ++i) {
    a.weapons(i) = {"Sword " + std::to_string(i), static_cast<float>(i)};
    a.armors(i) = {"Mail " + std::to_string(i), i + 10.0f};
    a.shields(i) = {"Buckler " + std::to_string(i), i + 20.0f};
  }
  for (int m = 1; m <= 10; ++m) {
    auto& row = a.monsters(m);
    row.monsterName = "Foe " + std::to_string(m);
    row.monsterHp = m * 3.0f;
    row.monsterAttack = m + 1.0f;
    row.monsterDefense = static_cast<float>(m);
    row.monsterAgility = static_cast<float>(m % 4);
    row.monsterImageFile = "foe" + std::to_string(m) + ".vmi";
  }
  a.startMapFile = "start.map";
  return a;
}

// game.vek as its lines without their line ends: line n is element n - 1.
Lines fileLines(const std::string& bytes) {
  Lines lines;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(bytes.substr(at, end - at));
  return lines;
}

std::string fileBytes(const Lines& lines) {
  std::string bytes;
  for (const auto& l : lines) formats::writeTextLine(bytes, l);
  return bytes;
}

Lines fixtureLines() { return fileLines(formats::gameDataFileBytes(fixtureAnswers())); }

// The first n lines of the fixture, each with its line end.
std::string cutAfter(size_t n) {
  Lines lines = fixtureLines();
  lines.resize(n);
  return fileBytes(lines);
}

// ---- what the screens show ----------------------------------------------------------------

const std::string HealLine = "This item can heal you up to 30 HP and has the limit quantity of 6";
const std::string PlainLine =
    "This is a special object that cannot be used nor does it have a quantity.";

// The text each value shows; an item's effect as the line it prints ("" for none).
struct Shown {
  std::string title, author, version, year, startX, startY;
  std::array<std::array<std::string, 5>, 10> levels;  // max HP, strength, agility, vitality, exp
  std::string currency;
  std::array<std::array<std::string, 2>, 6> items;  // name, effect line
  std::array<std::array<std::array<std::string, 2>, 5>, 3> gear;  // weapons, armours, shields
  std::array<std::array<std::string, 6>, 10> monsters;
  std::string startMap;
};

Shown fixtureShown() {
  Shown s;
  s.title = "Quest of Dawn", s.author = "A. Author", s.version = "1.0", s.year = "2026";
  s.startX = "1.5", s.startY = "4";
  for (int l = 1; l <= 10; ++l)
    s.levels[l - 1] = {std::to_string(20 + l * 5), std::to_string(l + 2), std::to_string(l + 1),
                       std::to_string(l), l == 10 ? "" : std::to_string(l * 10)};
  s.currency = "gold";
  for (int i = 1; i <= 6; ++i)
    s.items[i - 1] = {"Item " + std::to_string(i), i == 1 ? HealLine : PlainLine};
  const char* kinds[3] = {"Sword ", "Mail ", "Buckler "};
  for (int k = 0; k < 3; ++k)
    for (int i = 1; i <= 5; ++i)
      s.gear[k][i - 1] = {kinds[k] + std::to_string(i), std::to_string(i + 10 * k)};
  for (int m = 1; m <= 10; ++m)
    s.monsters[m - 1] = {"Foe " + std::to_string(m), std::to_string(m * 3), std::to_string(m + 1),
                         std::to_string(m), std::to_string(m % 4),
                         "foe" + std::to_string(m) + ".vmi"};
  s.startMap = "start.map";
  return s;
}

std::string n(int v) { return " " + std::to_string(v) + " "; }

// The fifteen screens, each as its printed lines, wait line included.
std::vector<Lines> expectedScreens(const Shown& s) {
  std::vector<Lines> screens(15);
  screens[0] = {"Valid Format",        "Game Name: " + s.title, "By: " + s.author,
                "Version: " + s.version, "Created: " + s.year,   "",
                "",                    "Press Enter to Continue reading the file"};
  screens[1] = {"Player's Starting X coordinate: " + s.startX,
                "Player's Starting Y coordinate: " + s.startY};
  for (int l = 1; l <= 10; ++l) {
    Lines& screen = screens[1 + (l - 1) / 3];
    const auto& v = s.levels[l - 1];
    for (std::string line : {"Level:" + n(l), "Player's Max HP: " + v[0] + " On Level" + n(l),
                             "Player's Strength: " + v[1] + " On Level" + n(l),
                             "Player's Agility: " + v[2] + " On Level" + n(l),
                             "Player's Vitality: " + v[3] + " On Level" + n(l)})
      screen.push_back(line);
    if (l < 10)
      screen.push_back("Experience needed for player to reach level" + n(l + 1) + "is " + v[4]);
  }
  for (int i = 1; i <= 3; ++i) screens[i].push_back("Press Enter to Continue Reading the File");
  screens[4].push_back("Press Enter to View the rest of the file");
  screens[5] = {"The game's currency is " + s.currency, "Press Enter to View the Rest of The file"};
  for (int i = 1; i <= 6; ++i) {
    screens[6].push_back("Item number" + n(i) + " is called " + s.items[i - 1][0]);
    if (!s.items[i - 1][1].empty()) screens[6].push_back(s.items[i - 1][1]);
  }
  screens[6].push_back("Press Enter to Continue reading the rest of the File");
  const char* labels[3] = {"Weapon number", "Armor number", "Shield number"};
  const char* powers[3] = {"'s attack power is ", "'s defense power is ", "'s defense power is "};
  for (int k = 0; k < 3; ++k) {
    for (int i = 1; i <= 5; ++i) {
      const auto& g = s.gear[k][i - 1];
      screens[7 + k].push_back(labels[k] + n(i) + " is called " + g[0]);
      screens[7 + k].push_back(g[0] + powers[k] + g[1]);
    }
    screens[7 + k].push_back("Press Enter to View the rest of the file");
  }
  for (int m = 1; m <= 10; ++m) {
    const auto& v = s.monsters[m - 1];
    Lines& screen = screens[10 + (m - 1) / 3];
    for (std::string line : {"Monster" + n(m) + "name is " + v[0],
                             v[0] + "'s Max Health is " + v[1], v[0] + "'s Attack is " + v[2],
                             v[0] + "'s Defense is " + v[3],
                             v[0] + "'s Agility is " + v[4],
                             v[5] + " is the file which this monster's image is stored"})
      screen.push_back(line);
  }
  for (int i = 10; i <= 12; ++i) screens[i].push_back("Press Enter to Continue Reading the File");
  screens[13].push_back("Press Enter to view the rest of the file");
  screens[14] = {"The first map file to load at the new game is " + s.startMap,
                 "Finish reading game's data", "", ""};
  return screens;
}

const Lines Banner = {"Game.VEK Viewer", "display's contents of game.vek", "Now reading game.vek"};

// Past the start pause, then a snapshot and an Enter at each of the fourteen waits, and a last
// snapshot of the screen the program leaves.
std::string screenByScreenScript(int enters = 14) {
  std::string s = "wait 3500\n";
  for (int i = 1; i <= enters; ++i) s += "snap s" + std::to_string(i) + "\nkey enter\n";
  return s + "snap s" + std::to_string(enters + 1) + "\n";
}

// ---- the fixture --------------------------------------------------------------------------

class Lorepeek : public testsupport::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    fs::create_directories(dir_ / "snaps");
  }

  // Runs the viewer on the script in process; answers the exit status. The plain lines it
  // printed land in `printed`.
  int run(const std::string& scriptText) {
    fs::remove_all(dir_ / "snaps");
    fs::create_directories(dir_ / "snaps");
    std::ostringstream text, errors;
    pc::ReplayOptions options;
    options.programName = "lorepeek";
    options.scriptText = scriptText;
    options.snapDir = (dir_ / "snaps").string();
    options.textOut = &text;
    options.errorOut = &errors;
    pc::Machine machine(pc::makeReplayHost(options), "lorepeek");
    const int status = pc::runProgramOn(machine, lorepeek::programInfo(), {},
                                        [](pc::Machine& m, const std::vector<std::string>&) {
                                          lorepeek::runGameDataViewer(m);
                                        });
    printed = splitLines(text.str());
    // What the next program to read the keyboard receives: the key the viewer left behind.
    keyLeft.clear();
    try {
      if (machine.keyWaiting()) keyLeft = machine.inkey();
    } catch (const pc::ProgramEnd&) {
      // the script was used up: nothing was left
    }
    return status;
  }

  // The 25 rows of a snapshot; empty when the program never got there.
  Lines snap(const std::string& name) const {
    return splitLines(readFileBytes(dir_ / "snaps" / (name + ".txt")));
  }

  Lines printed;
  std::string keyLeft;
};

// ---- whole files, cut files, odd values ---------------------------------------------------

struct ShowCase {
  const char* name;
  std::string bytes;
  Shown shown;
  int status;
};

std::vector<ShowCase> showCases() {
  std::vector<ShowCase> cases;
  cases.push_back({"written by the editor", formats::gameDataFileBytes(fixtureAnswers()),
                   fixtureShown(), 0});
  {
    // Readers drop the NUL of the magic, so a magic written without it reads the same.
    Lines lines = fixtureLines();
    lines[0] = "VEKGaMe.VeK";
    cases.push_back({"magic without its NUL", fileBytes(lines), fixtureShown(), 0});
  }
  {
    ShowCase c{"cut after line 80", cutAfter(80), fixtureShown(), 1};
    for (int k = 1; k < 3; ++k)
      for (auto& g : c.shown.gear[k]) g = {"", ""};
    for (auto& m : c.shown.monsters) m = {"", "", "", "", "", ""};
    c.shown.startMap = "";
    cases.push_back(c);
  }
  {
    // Items 3 to 6 repeat item 2, effect line included; nothing later is reached.
    ShowCase c{"cut after line 62", cutAfter(62), Shown{}, 1};
    const Shown full = fixtureShown();
    c.shown = full;
    for (int i = 2; i < 6; ++i) c.shown.items[i] = full.items[1];
    for (auto& kind : c.shown.gear)
      for (auto& g : kind) g = {"", ""};
    for (auto& m : c.shown.monsters) m = {"", "", "", "", "", ""};
    c.shown.startMap = "";
    cases.push_back(c);
  }
  cases.push_back({"only the magic", cutAfter(1), Shown{}, 1});
  {
    // Only the effect is taken as a number; every other value shows as its text.
    Lines lines = fixtureLines();
    auto set = [&](size_t line, const std::string& text) {
      lines[line - 1] = formats::encodeFieldText(text);
    };
    const char* effects[6] = {"1.0", "2", "3", "", "01", "1.4"};
    for (size_t i = 0; i < 6; ++i) set(60 + 2 * i, effects[i]);
    // Encoded blanks are no blanks to the field rule: the decoded text shows them.
    set(7, "  -3 ");
    set(8, "1E+07");
    lines[56] = "\xff\xfe";  // level 10's experience is read past, whatever it holds
    ShowCase c{"odd values", fileBytes(lines), fixtureShown(), 0};
    c.shown.startY = "  -3 ";
    c.shown.levels[0][0] = "1E+07";
    const std::string lineFor[6] = {HealLine, PlainLine, "", "", HealLine, ""};
    for (int i = 0; i < 6; ++i) c.shown.items[i][1] = lineFor[i];
    cases.push_back(c);
  }
  return cases;
}

TEST_F(Lorepeek, ShowsTheFileOnFifteenScreens) {
  for (const ShowCase& c : showCases()) {
    SCOPED_TRACE(c.name);
    writeFileBytes("game.vek", c.bytes);
    EXPECT_EQ(run(screenByScreenScript()), c.status);
    const std::vector<Lines> screens = expectedScreens(c.shown);
    for (size_t i = 0; i < screens.size(); ++i)
      EXPECT_EQ(asSeen(snap("s" + std::to_string(i + 1))), asSeen(screens[i]))
          << "screen " << i + 1;
    // Line by line, blanks included, with nothing printed beyond the screens.
    Lines all = Banner;
    for (const auto& screen : screens) all.insert(all.end(), screen.begin(), screen.end());
    EXPECT_EQ(printed, all);
    EXPECT_EQ(readFileBytes("game.vek"), c.bytes);  // the viewer changes nothing
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(Lorepeek, FourteenScreensWaitForEnterAndOtherKeysAreDropped) {
  writeFileBytes("game.vek", formats::gameDataFileBytes(fixtureAnswers()));
  EXPECT_EQ(run(screenByScreenScript(13)), 124);  // the script ran out at the fourteenth wait
  EXPECT_EQ(asSeen(snap("s14")).front(), "Monster 10 name is Foe 10");

  std::string s = "wait 3500\n";
  for (int i = 0; i < 14; ++i) s += "key x\nkey esc\nkey f1\nkey space\nkey enter\n";
  EXPECT_EQ(run(s + "snap last\n"), 0);
  EXPECT_EQ(asSeen(snap("last")).front(),
            "The first map file to load at the new game is start.map");
}

// ---- refused files ------------------------------------------------------------------------

TEST_F(Lorepeek, RefusedFilesShowTheirMessageBelowTheBanner) {
  const Lines missing = {"", "Error the Game.VEK Does NOT Exist",
                         "You must create it in the vek editor."};
  const Lines invalid = {"", "Error. Invalid game.vek file",
                         "The file is corrupted or the wrong file format.",
                         "Please delete the game.vek and create a new one", "in the VEK Edit."};
  Lines wrongCase = fixtureLines();
  wrongCase[0] = std::string("VEK\0GaMe.Vek", 12);
  struct Case {
    const char* name;
    enum { Missing, Bytes, Directory } kind;
    std::string bytes;
    const Lines& message;
  } cases[] = {
      {"missing", Case::Missing, "", missing},
      {"one letter in another case", Case::Bytes, fileBytes(wrongCase), invalid},
      {"empty file", Case::Bytes, "", invalid},
      {"another file", Case::Bytes, "hello, world\r\n", invalid},
      {"cannot be opened", Case::Directory, "", invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("game.vek");
    if (c.kind == Case::Bytes) writeFileBytes("game.vek", c.bytes);
    if (c.kind == Case::Directory) fs::create_directory("game.vek");
    EXPECT_EQ(run("wait 3500\nsnap message\nkey x\nsnap end\n"), 1);
    Lines expected = Banner;
    expected.insert(expected.end(), c.message.begin(), c.message.end());
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(asSeen(snap("message")), asSeen(expected));
    EXPECT_EQ(asSeen(snap("end")), asSeen(expected));  // the program ended on its message
  }
  fs::remove_all("game.vek");
  EXPECT_EQ(run("wait 3500\nkey x\n"), 1);
  EXPECT_FALSE(fs::exists("game.vek"));  // nothing is created
}

// ---- the start pause and the keys it leaves -----------------------------------------------

TEST_F(Lorepeek, TheStartPauseEndsAfterThreeSecondsOrOnAKeyThatStaysPending) {
  writeFileBytes("game.vek", formats::gameDataFileBytes(fixtureAnswers()));
  std::string enters;
  for (int i = 0; i < 14; ++i) enters += "key enter\n";
  struct Case {
    const char* name;
    std::string start;
    int at;
    std::string firstRow;
  } cases[] = {
      {"no key, still pausing", "", 2900, "Game.VEK Viewer"},
      {"no key, pause over", "", 3100, "Valid Format"},
      // Enter ends the pause and then, still pending, the wait of the first screen.
      {"Enter", "key enter\n", 100, "Player's Starting X coordinate: 1.5"},
      // Any other key ends the pause and is dropped by the first screen's wait.
      {"another key", "key x\n", 100, "Valid Format"},
      {"pause over midnight", "clock 23:59:58\n", 3100, "Valid Format"},
      {"midnight, still pausing", "clock 23:59:58\n", 2900, "Game.VEK Viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string at = "snapat " + std::to_string(c.at) + " at\n";
    EXPECT_EQ(run(c.start + at + "wait 5000\n" + enters), 0);
    EXPECT_EQ(pc::trimRight(snap("at").at(0)), c.firstRow);
  }
}

TEST_F(Lorepeek, AKeyPressedDuringThePauseEndsTheErrorWaitAtOnce) {
  // With no key the message waits, and the replay ends for want of one.
  EXPECT_EQ(run("wait 3500\n"), 124);
  EXPECT_EQ(run("key x\n"), 1);
  EXPECT_EQ(printed.back(), "You must create it in the vek editor.");
  writeFileBytes("game.vek", "VEK\r\n");
  EXPECT_EQ(run("key enter\n"), 1);
  EXPECT_EQ(printed.back(), "in the VEK Edit.");
}

TEST_F(Lorepeek, TheKeyThatEndsThePauseOrAnErrorWaitIsLeftForTheNextReader) {
  std::string enters;
  for (int i = 0; i < 13; ++i) enters += "key enter\n";
  struct Case {
    const char* name;
    std::string file;  // "" for none
    std::string script;
    int status;
    std::string left;
  } cases[] = {
      {"missing file, key in the pause", "", "wait 1000\nkey x\n", 1, "x"},
      {"missing file, key at the message", "", "wait 3500\nkey esc\n", 1, "\x1b"},
      {"invalid file, arrow in the pause", "VEK\r\n", "key up\n", 1, std::string("\0H", 2)},
      // The Enter that ends the pause is the one the first screen waits for: thirteen more do.
      {"whole file, Enter in the pause", formats::gameDataFileBytes(fixtureAnswers()),
       "wait 1000\nkey enter\n" + enters, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("game.vek");
    if (!c.file.empty()) writeFileBytes("game.vek", c.file);
    EXPECT_EQ(run(c.script), c.status);
    EXPECT_EQ(keyLeft, c.left);
  }
}

// ---- the real program ---------------------------------------------------------------------

// Runs a program of the build directory with the pipe's read end as its standard input and its
// output into out.txt; answers its exit status, or -1 when it did not end normally.
int runWithInput(const std::string& program, int input) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(input, STDIN_FILENO);
    const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    unsetenv("VEKPC_REPLAY");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string pipeRemainder(int fd) {
  std::string bytes;
  char buf[64];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  return bytes;
}

TEST_F(Lorepeek, ARealRunLeavesTheKeyUnreadInItsInput) {
  struct Case {
    const char* name;
    std::string file;
    std::string keys;
    std::string message;
  } cases[] = {
      {"missing file", "", "x", "Error the Game.VEK Does NOT Exist"},
      {"invalid file", "VEK\r\n", "\x1b[A", "Error. Invalid game.vek file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("game.vek");
    if (!c.file.empty()) writeFileBytes("game.vek", c.file);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    close(fds[1]);  // a viewer that wanted more than the key would meet the input's end, not hang
    EXPECT_EQ(runWithInput(std::string(VEK_BIN_DIR) + "/lorepeek", fds[0]), 1);
    EXPECT_EQ(pipeRemainder(fds[0]), c.keys);
    close(fds[0]);
    const std::string out = readFileBytes("out.txt");
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Input past end of file"), std::string::npos) << out;
  }
}


// Reads the program's output until `text` has come, the output ended or about 20 s went by.
bool readUntil(int fd, std::string& out, const std::string& text) {
  for (int i = 0; i < 200 && out.find(text) == std::string::npos; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out.find(text) != std::string::npos;
}

// The manager starts the viewer under key 6; Esc typed while the viewer runs ends its pause and
// its message, and then, still unread, the manager.
TEST_F(Lorepeek, TheManagersMenuReceivesTheKeyTheViewerLeft) {
  const std::string hubmenu = std::string(VEK_BIN_DIR) + "/hubmenu";
  if (!fs::exists(hubmenu)) GTEST_SKIP() << "no manager in this build";
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(in[1]);
    close(out[0]);
    unsetenv("VEKPC_REPLAY");
    execl(hubmenu.c_str(), hubmenu.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string shown;
  ASSERT_EQ(::write(in[1], "6", 1), 1);
  const bool viewerRuns = readUntil(out[0], shown, Banner[0]);
  if (viewerRuns) {
    EXPECT_EQ(::write(in[1], "\x1b", 1), 1);
  }
  close(in[1]);  // a manager that never got the key meets the input's end and fails
  readUntil(out[0], shown, "\x01");  // to the end of the output
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(viewerRuns) << shown;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  EXPECT_NE(shown.find("Error the Game.VEK Does NOT Exist"), std::string::npos) << shown;
  const Lines lines = splitLines(shown);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "VEK Manager"), 2) << shown;  // drawn again after the viewer, then ended by Esc
  EXPECT_EQ(shown.find("Input past end of file"), std::string::npos) << shown;
}

TEST_F(Lorepeek, PipedRunGoesOnToTheEndWhenTheKeysRunOut) {
  const std::string cmd = std::string("env -u VEKPC_REPLAY ") + VEK_BIN_DIR +
                          "/lorepeek < keys.txt > out.txt 2>&1";
  // Input that ends takes nothing from a file shown whole; a file cut short is no success.
  struct Case {
    int enters;
    bool whole;
    int status;
  } cases[] = {{14, true, 0}, {3, true, 0}, {0, true, 0}, {0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enters);
    writeFileBytes("game.vek", c.whole ? formats::gameDataFileBytes(fixtureAnswers()) : cutAfter(80));
    writeFileBytes("keys.txt", std::string(static_cast<size_t>(c.enters), '\n'));
    const auto started = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    // The start pause lasts its three seconds when no key can come to end it early.
    if (c.enters == 0) {
      EXPECT_GE(seconds, 2.9);
    }
    const Lines out = splitLines(readFileBytes("out.txt"));
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "Game.VEK Viewer");
    EXPECT_EQ(out[out.size() - 3], "Finish reading game's data");
    // Every screen once.
    for (const char* line : {"Valid Format", "Level: 10 ", "Monster 10 name is Foe 10"}) {
      if (c.whole) {
        EXPECT_EQ(std::count(out.begin(), out.end(), std::string(line)), 1) << line;
      }
    }
    // A wait whose input has ended is passed over like any failed step: no failure message.
    EXPECT_EQ(readFileBytes("out.txt").find("Input past end of file"), std::string::npos);
  }
}

// What follows the last field is never read: a valid file with a 1 GiB tail (sparse, so the
// test costs no disk) shows as the file alone.
TEST_F(Lorepeek, AHugeTailAfterTheLastFieldIsNeverRead) {
  const std::string bytes = formats::gameDataFileBytes(fixtureAnswers());
  writeFileBytes("game.vek", bytes);
  fs::resize_file("game.vek", bytes.size() + (std::uintmax_t{1} << 30));
  writeFileBytes("keys.txt", std::string(14, '\n'));
  const std::string cmd = std::string("env -u VEKPC_REPLAY ") + VEK_BIN_DIR +
                          "/lorepeek < keys.txt > out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Lines out = splitLines(readFileBytes("out.txt"));
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[out.size() - 3], "Finish reading game's data");
}

}  // namespace
