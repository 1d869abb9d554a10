/*
 * Drives the editor in three ways and checks the files it leaves, its screen text and its exit
 * status. Replay tests run it inside the test process on a scripted machine, piped tests start the
 * built program through the shell, and terminal tests type keys at a pseudo terminal. They share
 * one list of questionnaire answers, which tests change by position, so its order must follow the
 * editor's questions. Creating tile.lst or game.vek beforehand makes the editor skip the matching
 * questions, so each test picks the part it exercises by the files it writes before the run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datatools/lorepad/game_data_editor.h"
#include "formats/game_data_file.h"
#include "formats/text_rules.h"
#include "pc/host.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::splitLines;

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

// Every answer of a complete questionnaire, in the order the editor asks for them.
std::vector<std::string> questionnaireAnswers() {
  // The list holds 159 answers, and other tests rely on their positions: 0 to 5 are the title to
  // the start cell, 6 to 54 the levels, 55 the currency, 56 to 67 the items, 68 to 97 the gear, 98
  // to 157 the monsters and 158 the first map.
  std::vector<std::string> a = {"Quest of Dawn", "A. Author", "1.0", "2026", "3", "4"};
  for (int level = 1; level <= 10; ++level) {
    a.push_back(std::to_string(20 + level * 5));
    a.push_back(std::to_string(level + 2));
    a.push_back(std::to_string(level + 1));
    a.push_back(std::to_string(level));
    // Level 10 gives four answers instead of five, as the editor skips its experience question; a
    // fifth would shift every later answer by one.
    if (level != 10) a.push_back(std::to_string(level * 10));
  }
  a.push_back("gold");
  for (int i = 1; i <= 6; ++i) {
    a.push_back("Item " + std::to_string(i));
    a.push_back(i == 1 ? "1" : "2");
  }
  // Weapons, armors and shields are asked in this order, each as five pairs of name and power, so
  // one loop serves all three.
  for (const char* kind : {"Sword ", "Mail ", "Buckler "})
    for (int i = 1; i <= 5; ++i) {
      a.push_back(kind + std::to_string(i));
      a.push_back(std::to_string(i));
    }
  for (int m = 1; m <= 10; ++m) {
    a.push_back("Monster " + std::to_string(m));
    a.push_back(std::to_string(m * 3));
    a.push_back(std::to_string(m + 1));
    a.push_back(std::to_string(m));
    a.push_back(std::to_string(m % 4));
    a.push_back("foe" + std::to_string(m) + ".vmi");
  }
  a.push_back("start.map");
  return a;
}

// Turns answers into replay script text, one "line" command for each, so "gold" becomes "line
// gold".
std::string script(const std::vector<std::string>& answers) {
  std::string s;
  for (const auto& a : answers) s += "line " + a + "\n";
  return s;
}

// Runs the editor in the test process, with its files in a scratch directory and its keyboard
// input taken from a replay script.
class Lorepad : public testsupport::ScratchDirectoryTest {
 protected:
  // Runs the editor on the script; answers the exit status, the screen's lines in `screen`.
  int run(const std::string& scriptText) {
    std::ostringstream text, errors;
    pc::ReplayOptions options;
    options.programName = "lorepad";
    options.scriptText = scriptText;
    options.snapDir = dir_.string();
    options.textOut = &text;
    options.errorOut = &errors;
    pc::Machine machine(pc::makeReplayHost(options), "lorepad");
    // Goes through runProgramOn rather than calling the editor directly, so that a failure or an
    // exhausted script comes back as an exit status the tests can compare.
    int status = pc::runProgramOn(machine, lorepad::programInfo(), {},
                                  [](pc::Machine& m, const std::vector<std::string>&) {
                                    lorepad::runGameDataEditor(m);
                                  });
    screen = splitLines(text.str());
    return status;
  }

  // Compares whole lines, so blanks count: a number printed by screenNumber has one on each side,
  // as in "Level: 10 ".
  bool screenHas(const std::string& line) const {
    for (const auto& l : screen)
      if (l == line) return true;
    return false;
  }

  formats::GameData readGame() {
    formats::TextReader in(readFileBytes("game.vek"));
    return formats::readGameDataFile(in);
  }

  // Replaced by each run, so it shows only the latest one.
  std::vector<std::string> screen;
};

// The last two entries are the blank lines the editor prints after its headings.
const std::vector<std::string> kBanner = {
    std::string(30, ' ') + "VEK GAME DATA EDITOR",
    std::string(20, ' ') + "This program edits stats, monster data, etc.", "", ""};

TEST_F(Lorepad, BothFilesPresentChangesNothing) {
  // The contents are not a real tile list or game: the editor only tests that the files open, so
  // any bytes do, and finding the same bytes afterwards proves that neither file was rewritten.
  writeFileBytes("tile.lst", "a\r\n");
  writeFileBytes("game.vek", "x\r\n");
  // The script is empty, so a question asked by mistake would end the run with status 124 instead
  // of 0.
  EXPECT_EQ(run(""), 0);
  std::vector<std::string> expected = kBanner;
  expected.insert(expected.end(), {"checking tile.lst", "Check ok", "Checking game.vek"});
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(readFileBytes("tile.lst"), "a\r\n");
  EXPECT_EQ(readFileBytes("game.vek"), "x\r\n");
}

TEST_F(Lorepad, MissingTileListAsksTenTilesAfterListings) {
  // With game.vek present the run stops after the tile list, and the script needs no questionnaire
  // answers.
  writeFileBytes("game.vek", "x\r\n");
  writeFileBytes("grass.vtl", "VEK");
  std::string s;
  s += "line  grass.vtl  \n";                // blanks at both ends are dropped
  s += "line a,b\n";                         // refused: something follows the field
  s += "line \"a,b\"\n";                     // taken in quotes, comma included
  s += "line\n";                             // an empty answer gives an empty line
  // Eleven script lines give ten names: the refused one fills no entry, so the quoted name becomes
  // tile 2, the empty answer tile 3, and these seven are tiles 4 to 10.
  for (int n = 4; n <= 10; ++n) s += "line t" + std::to_string(n) + ".vtl\n";
  ASSERT_EQ(run(s), 0);
  EXPECT_EQ(readFileBytes("tile.lst"),
            "grass.vtl\r\na,b\r\n\r\nt4.vtl\r\nt5.vtl\r\nt6.vtl\r\nt7.vtl\r\nt8.vtl\r\nt9.vtl\r\n"
            "t10.vtl\r\n");
  EXPECT_TRUE(screenHas("tile.lst doesn't exist"));
  EXPECT_TRUE(screenHas("You must create it now."));
  EXPECT_TRUE(screenHas("Please type in the tiles for tile.lst"));
  EXPECT_TRUE(screenHas("Redo from start"));
  int questions = 0, listings = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    // A refused answer is asked again inside the answer reader, without the question line being
    // printed anew, so the numbers run from 1 to 10 with no repeat.
    if (screen[i].rfind("What is the tile file for no.", 0) == 0) {
      ++questions;
      EXPECT_EQ(screen[i], "What is the tile file for no." + std::to_string(questions) + "?");
    }
    if (screen[i].find("GRASS") != std::string::npos ||
        screen[i].find("grass") != std::string::npos)
      ++listings;
  }
  EXPECT_EQ(questions, 10);
  // This is a lower bound because any screen line naming the file is counted, whether or not it
  // comes from a listing.
  EXPECT_GE(listings, 10);  // the listing runs before every question
  EXPECT_EQ(screen.back(), "Checking game.vek");
  EXPECT_EQ(readFileBytes("game.vek"), "x\r\n");
}

TEST_F(Lorepad, MissingGameDataWritesWhatWasTyped) {
  writeFileBytes("tile.lst", "a\r\n");
  ASSERT_EQ(run(script(questionnaireAnswers())), 0);
  EXPECT_TRUE(screenHas("Game.VEK doesn't exist"));
  EXPECT_TRUE(screenHas("Now loading the editor"));
  EXPECT_TRUE(screenHas("Level: 10 "));
  EXPECT_TRUE(screenHas("Monster # 10 "));
  const std::string bytes = readFileBytes("game.vek");
  // The length is given because the header has a zero byte after "VEK", where a plain C string
  // would end: 3 + 1 + 8 + 2 = 14 bytes.
  ASSERT_EQ(bytes.substr(0, 14), std::string("VEK\0GaMe.VeK\r\n", 14));
  formats::GameData g = readGame();
  EXPECT_EQ(g.gameTitle, "Quest of Dawn");
  EXPECT_EQ(g.startX, 3);
  EXPECT_EQ(g.startY, 4);
  // From the answer formulas: 20 + 10 * 5 = 70 here, and 9 * 10 = 90 for level 9's experience.
  EXPECT_EQ(g.levelMaxHp(10), 70);
  EXPECT_EQ(g.levelExpToNext(9), 90);
  EXPECT_EQ(g.items(1).itemEffect, 1);
  // Gear names come back filled with blanks to 12 characters: the nine of "Buckler 5" and three
  // blanks. The title and the file names compared here have no such filling.
  EXPECT_EQ(g.shields(5).gearName, "Buckler 5   ");
  EXPECT_EQ(g.monsters(10).monsterImageFile, "foe10.vmi");
  EXPECT_EQ(g.startMapFile, "start.map");
  // Level 10's experience is never asked: line 57 holds the encoded 0.
  std::vector<std::string> lines;
  formats::TextReader in(bytes);
  while (!in.atEnd()) lines.push_back(in.readTextLine());
  // One header line, the 159 answers and the unasked experience of level 10 make 161. That
  // experience follows 1 header, 6 opening and 49 level lines, which puts it at index 56.
  ASSERT_EQ(lines.size(), 161u);
  EXPECT_EQ(formats::decodeFieldText(lines[56]), "0");
  EXPECT_FALSE(screenHas("tile.lst doesn't exist"));
}

TEST_F(Lorepad, BothMissingTilesFirstThenTheQuestionnaire) {
  // The tile list is made before game.vek is looked for, so its ten answers must lead the script.
  std::vector<std::string> answers(10, "t.vtl");
  for (const auto& a : questionnaireAnswers()) answers.push_back(a);
  ASSERT_EQ(run(script(answers)), 0);
  // Gives the index of the first matching line, or -1. In the chain of comparisons below, a
  // missing line fails where it stands on the right, since no index is less than -1.
  auto at = [&](const std::string& line) {
    for (size_t i = 0; i < screen.size(); ++i)
      if (screen[i] == line) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(at("tile.lst doesn't exist"), at("Check ok"));
  EXPECT_LT(at("Check ok"), at("Checking game.vek"));
  EXPECT_LT(at("Checking game.vek"), at("Game.VEK doesn't exist"));
  EXPECT_LT(at("Game.VEK doesn't exist"), at("Now loading the editor"));
  EXPECT_LT(at("Now loading the editor"), at("GAME.VEK EDITOR"));
  EXPECT_TRUE(fs::exists("tile.lst"));
  EXPECT_TRUE(fs::exists("game.vek"));
}

TEST_F(Lorepad, StartCellIsCheckedAndNumbersAreWrittenShortest) {
  writeFileBytes("tile.lst", "a\r\n");
  std::vector<std::string> a = questionnaireAnswers();
  // x: 0 and 21 are refused, 1.5 is taken; y: 13 is refused, 12 is taken.
  a[4] = "0";
  // Each insertion moves the later answers along: x now takes positions 4 to 6, y takes 7 and 8,
  // and the first level starts at 9 instead of 6.
  a.insert(a.begin() + 5, {"21", "1.5"});
  a[7] = "13";
  a.insert(a.begin() + 8, "12");
  // The first level's numbers: -5, .5, an empty answer, and a large one.
  a[9] = "-5";
  a[10] = "0.5";
  a[11] = "";
  a[12] = "12345678";
  ASSERT_EQ(run(script(a)), 0);
  int mustX = 0, mustY = 0;
  for (const auto& l : screen) {
    mustX += l == "Must be 1-20";
    mustY += l == "Must be 1-12";
  }
  // Each refusal prints one message: 0 and 21 for x, 13 for y. The fraction 1.5 passes because
  // only the bounds are tested, not whether the number is whole.
  EXPECT_EQ(mustX, 2);
  EXPECT_EQ(mustY, 1);
  std::vector<std::string> lines;
  formats::TextReader in(readFileBytes("game.vek"));
  while (!in.atEnd()) lines.push_back(formats::decodeFieldText(in.readTextLine()));
  // Index 0 is the header and 1 to 4 are the texts, so the start cell is at 5 and 6 and the first
  // level begins at 7.
  EXPECT_EQ(lines[5], "1.5");
  EXPECT_EQ(lines[6], "12");
  EXPECT_EQ(lines[7], "-5");
  EXPECT_EQ(lines[8], ".5");
  // The empty answer to a number question counts as zero.
  EXPECT_EQ(lines[9], "0");
  // The value is held as a float and written with seven significant digits, so 12345678 is rounded
  // and takes the exponent form.
  EXPECT_EQ(lines[10], "1.234568E+07");
}

TEST_F(Lorepad, InputThatEndsEarlyLeavesNoGameData) {
  writeFileBytes("tile.lst", "a\r\n");
  std::vector<std::string> a = questionnaireAnswers();
  // The thirtieth answer is level 5's guard, so the input ends at that level's experience
  // question, before writeGameDataFile is reached.
  a.resize(30);
  EXPECT_EQ(run(script(a)), 124);  // the replay script ran out while the editor waited
  EXPECT_FALSE(fs::exists("game.vek"));
}

// The real program with its answers piped in, as an author would run it from a script.
TEST_F(Lorepad, PipedRunEndsWithTheFailureMessageWhenAnswersRunOut) {
  writeFileBytes("tile.lst", "a\r\n");
  std::string answers;
  // Twenty answers reach level 3's guard, and the next read, for its experience, meets the end of
  // the input.
  for (int i = 0; i < 20; ++i) answers += questionnaireAnswers()[static_cast<size_t>(i)] + "\n";
  writeFileBytes("answers.txt", answers);
  // VEKPC_REPLAY is removed from the environment because it would put the program on a replay
  // script, and the piped answers would not be what is tested.
  const std::string cmd = std::string("env -u VEKPC_REPLAY ") + VEK_BIN_DIR +
                          "/lorepad < answers.txt > out.txt 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string out = readFileBytes("out.txt");
  EXPECT_NE(out.find("Input past end of file in line 0 of module LOREPAD  at address "),
            std::string::npos)
      << out;
  // The run must end by itself: with its input used up, no key could answer such a prompt.
  EXPECT_EQ(out.find("Hit any key"), std::string::npos);
  EXPECT_FALSE(fs::exists("game.vek"));

  // The same command with all the answers shows that the failure above came from the short input
  // and not from piping itself.
  std::string full;
  for (const auto& a : questionnaireAnswers()) full += a + "\n";
  writeFileBytes("answers.txt", full);
  status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFileBytes("out.txt");
  EXPECT_EQ(readGame().gameAuthor, "A. Author");
}

// The game data file the editor wrote in the current directory.
formats::GameData gameWritten() {
  formats::TextReader in(readFileBytes("game.vek"));
  return formats::readGameDataFile(in);
}

// The real program with its answers piped in: answers are taken as given or the run ends.
class PipedLorepad : public testsupport::ScratchDirectoryTest {
 protected:
  // Runs the built editor on `answers` as its standard input; answers the exit status, with
  // standard output in `out` and standard error in `err`.
  int run(const std::string& answers) {
    writeFileBytes("answers.txt", answers);
    // Standard error goes to its own file, so a test can compare the whole message exactly while
    // checking separately what reached the screen.
    const std::string cmd = std::string("env -u VEKPC_REPLAY ") + VEK_BIN_DIR +
                            "/lorepad < answers.txt > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    out = readFileBytes("out.txt");
    err = readFileBytes("err.txt");
    // A process ended by a signal has no exit status; -1 matches none of the expected values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The ending follows the last line too, so the final answer is terminated like the others.
  static std::string joinedBy(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const auto& l : lines) text += l + end;
    return text;
  }
  std::string out, err;
};

TEST_F(PipedLorepad, AnAnswerThatIsNot7BitEndsTheRunNamingItsLineAndCharacter) {
  struct Case {
    const char* name;
    bool tileListMissing;  // ten tile answers come first, and take any character
    size_t answer;         // which questionnaire answer is replaced
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"an accented letter in the title", false, 0, "Qu\xc3\xa9te",
       "lorepad: input line 1: \"\xc3\xa9\" (U+00E9) is not 7-bit text; "
       "this answer takes 7-bit characters only\n"},
      {"a byte that is no UTF-8 in the currency", false, 55, "g\xe9ld",
       "lorepad: input line 56: the byte E9 (no UTF-8) is not 7-bit text; "
       "this answer takes 7-bit characters only\n"},
      {"a character outside the code page in a monster's name", false, 104, "Ogre \xe2\x82\xac",
       "lorepad: input line 105: \"\xe2\x82\xac\" (U+20AC) is not 7-bit text; "
       "this answer takes 7-bit characters only\n"},
      {"a control character of the upper half in the first map", false, 158, "m\xc2\x85p",
       "lorepad: input line 159: U+0085 is not 7-bit text; this answer takes 7-bit characters only\n"},
      {"after ten tile answers, one with an accent", true, 0, "Caf\xc3\xa9",
       "lorepad: input line 11: \"\xc3\xa9\" (U+00E9) is not 7-bit text; "
       "this answer takes 7-bit characters only\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go before each case, because one left by an earlier case would make the editor
    // skip its questions and shift which answer is read on which line.
    fs::remove("game.vek");
    fs::remove("tile.lst");
    std::vector<std::string> answers;
    if (c.tileListMissing) answers.assign(10, "caf\xc3\xa9.vtl");
    else writeFileBytes("tile.lst", "a\r\n");
    std::vector<std::string> q = questionnaireAnswers();
    ASSERT_LT(c.answer, q.size());
    q[c.answer] = c.text;
    answers.insert(answers.end(), q.begin(), q.end());
    EXPECT_EQ(run(joinedBy(answers, "\n")), 1);
    EXPECT_EQ(err, c.message);
    EXPECT_FALSE(fs::exists("game.vek"));
    // Piped input gets no second try: asking again would take the next line, meant for another
    // question, as the answer.
    EXPECT_EQ(out.find("Redo from start"), std::string::npos) << out;
    EXPECT_EQ(out.find(c.text), std::string::npos) << out;  // nothing of it was taken
    if (c.tileListMissing) {
      // A tile answer takes any character: the list was written before the questionnaire.
      EXPECT_EQ(readFileBytes("tile.lst").substr(0, 10), "caf\x82.vtl\r\n");
    }
  }
}

TEST_F(PipedLorepad, ACarriageReturnAloneEndsAnAnswerAsALineFeedDoes) {
  writeFileBytes("tile.lst", "a\r\n");
  std::string expected;
  // The pair must count as one ending. Were it taken as two, an empty answer would follow each
  // real one and the game data would differ.
  for (const std::string end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    fs::remove("game.vek");
    ASSERT_EQ(run(joinedBy(questionnaireAnswers(), end)), 0) << err;
    const std::string game = readFileBytes("game.vek");
    // The line feed run comes first and sets the bytes that the other two endings must reproduce.
    if (expected.empty()) expected = game;
    EXPECT_EQ(game, expected);
  }
  EXPECT_EQ(gameWritten().gameAuthor, "A. Author");
  EXPECT_EQ(gameWritten().startMapFile, "start.map");
}

// The built editor at a terminal: the line editing takes keys as a person types them.
class LorepadAtATerminal : public testsupport::ScratchDirectoryTest {
 protected:
  // Types each answer once the editor asks for it (it reads keys raw by then).
  static void typeAnswers(testsupport::PseudoTerminalRun& editor,
                          const std::vector<std::string>& answers) {
    // A fatal assertion in this helper returns only from the helper; the calling test goes on to
    // its own checks.
    ASSERT_TRUE(editor.started());
    ASSERT_TRUE(editor.waitForRaw()) << editor.shown();
    // The wait for raw mode happens once, and then the answers are sent one after another. Enter
    // arrives as a carriage return in raw mode, hence the "\r".
    for (const std::string& a : answers) editor.type(a + "\r");
  }
};

TEST_F(LorepadAtATerminal, ALongTileAnswerIsTakenWhole) {
  writeFileBytes("game.vek", "x\r\n");
  // The name is 294 characters, far longer than a screen row, so an answer cut at the row's width
  // would show in the file.
  const std::string longName = std::string(290, 'n') + ".vtl";
  std::vector<std::string> answers = {longName, "caf\xc3\xa9.vtl"};
  for (int n = 3; n <= 10; ++n) answers.push_back("t" + std::to_string(n) + ".vtl");
  testsupport::PseudoTerminalRun editor(std::string(VEK_BIN_DIR) + "/lorepad", {}, dir_.string());
  typeAnswers(editor, answers);
  EXPECT_EQ(editor.exitStatus(), 0) << editor.shown();
  const std::vector<std::string> lines = testsupport::crlfLines(readFileBytes("tile.lst"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], longName);
  EXPECT_EQ(lines[1], "caf\x82.vtl");
  EXPECT_EQ(lines[9], "t10.vtl");
}

TEST_F(LorepadAtATerminal, AKeyThatIsNot7BitIsRefusedWhereTheAnswerTakes7BitText) {
  writeFileBytes("tile.lst", "a\r\n");
  std::vector<std::string> answers = questionnaireAnswers();
  // At a terminal the refused key is left out and the answer continues, so this becomes "Qute" and
  // the currency "gld". The same kind of character in piped input ends the whole run.
  answers[0] = "Qu\xc3\xa9te";
  answers[55] = "g\xc3\xb6ld";
  testsupport::PseudoTerminalRun editor(std::string(VEK_BIN_DIR) + "/lorepad", {}, dir_.string());
  typeAnswers(editor, answers);
  EXPECT_EQ(editor.exitStatus(), 0) << editor.shown();
  const formats::GameData g = gameWritten();
  EXPECT_EQ(g.gameTitle, "Qute");
  EXPECT_EQ(g.currencyName, "gld");
  EXPECT_EQ(g.startMapFile, "start.map");
}

// What the editor wrote is what the engine shows: the title screen of the new game.
TEST_F(Lorepad, TheEngineShowsTheTypedGame) {
  std::string tiles;
  for (int n = 1; n <= 10; ++n) tiles += "t" + std::to_string(n) + ".vtl\r\n";
  // The list is written beforehand so that the editor asks only the questionnaire; the tile images
  // it names are not created, and the title screen is reached without them.
  writeFileBytes("tile.lst", tiles);
  std::string answers;
  for (const auto& a : questionnaireAnswers()) answers += a + "\n";
  writeFileBytes("answers.txt", answers);
  const std::string bin = VEK_BIN_DIR;
  ASSERT_EQ(WEXITSTATUS(std::system(
                ("env -u VEKPC_REPLAY " + bin + "/lorepad < answers.txt > out.txt 2>&1").c_str())),
            0);
  // The 16-colour intro needs only its points file; songs that are not there play nothing.
  writeFileBytes("egabios.vbf", "");
  // The snapshot's name gives the file read below: "snap title" writes title.txt into the
  // directory set by VEKPC_SNAPDIR.
  writeFileBytes("script.txt", "video ega\nsnap title\n");
  std::system(("VEKPC_REPLAY=script.txt VEKPC_SNAPDIR=. " + bin + "/vek > vek.txt 2>&1").c_str());
  const std::vector<std::string> rows = splitLines(readFileBytes("title.txt"));
  // The engine's exit status is not looked at; a snapshot of 25 rows shows that the title screen
  // was reached, and on failure the engine's own output is printed.
  ASSERT_EQ(rows.size(), 25u) << readFileBytes("vek.txt");
  // Blanks are trimmed, so the test fixes the row of each text but not its column.
  EXPECT_EQ(pc::trimBlanks(rows[1]), "A. Author Presents:");
  EXPECT_EQ(pc::trimBlanks(rows[4]), "Quest of Dawn");
  EXPECT_EQ(pc::trimBlanks(rows[8]), "2026");
  EXPECT_EQ(pc::trimBlanks(rows[10]), "Version: 1.0");
  EXPECT_EQ(pc::trimBlanks(rows[19]), "Press ANY Key to BEGIN");
}

}  // namespace
