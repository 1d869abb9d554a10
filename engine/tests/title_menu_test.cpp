// printCentered, the title screen and the options menu: rows, colours, songs, the pointer and its
// wrapping, the name entry, and restoring a game from the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/game_data_file.h"
#include "formats/text_rules.h"
#include "pc/dos.h"
#include "pc/text.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::Picture;
using testing::VekRun;

// Both sound drivers are present and one key ends the title screen, so what a test appends to this
// script goes to the options menu.
const std::string TitleKey = "drivers both\nkey x\n";

// Prepares an engine for a test that calls one screen directly with runRoutine instead of going
// through the whole start-up.
void loadFixtureGameData(Engine& vek) {
  formats::TextReader in(vek.machine.dos().readFile("game.vek"));
  vek.state.game = formats::readGameDataFile(in);
  // Reading game.vek fills only state.game, so the player must be put on the start cell
  // separately.
  vek.state.player.playerX = vek.state.game.startX;
  vek.state.player.playerY = vek.state.game.startY;
}

// The state in which runOptionsMenu is entered when a test skips the title: game data read,
// graphics mode on and gameLoaded at No.
void menuScreen(Engine& vek) {
  loadFixtureGameData(vek);
  vek.machine.setMode(pc::VideoMode::Ega16);
  vek.state.gameLoaded = No;
}

// Repeats a whole string, because a frame character takes three bytes in UTF-8 and std::string(n,
// c) can repeat only a single byte.
std::string repeat(const std::string& utf8, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += utf8;
  return out;
}

// Every pixel of the cells is the ink or the paper colour, and some are the ink.
void expectCellColors(const Picture& shot, int row, int firstColumn, int lastColumn, int ink,
                      int paper) {
  // Rows and columns count from 1 and a cell is 8 pixels square, both ends included: row 5 with
  // columns 14 to 26 covers y 32 to 39 and x 104 to 207.
  const pc::Rgb inkRgb = pc::standardColor(ink), paperRgb = pc::standardColor(paper);
  int inked = 0;
  for (int y = (row - 1) * 8; y < row * 8; ++y)
    for (int x = (firstColumn - 1) * 8; x < lastColumn * 8; ++x) {
      const pc::Rgb p = shot.at(x, y);
      if (testing::sameColor(p, inkRgb)) {
        ++inked;
      } else {
        // A fatal check leaves this helper at the first wrong pixel, so a bad row gives one
        // message instead of hundreds; the calling test still goes on.
        ASSERT_TRUE(testing::sameColor(p, paperRgb)) << "row " << row << " pixel " << x << "," << y;
      }
    }
  // Without this count a row left wholly in the paper colour would pass.
  EXPECT_GT(inked, 0) << "row " << row;
}

// Checks the full width of the screen in rows firstRow to lastRow, both included. A last row
// before the first checks nothing.
void expectPlainRows(const Picture& shot, int firstRow, int lastRow, int paper) {
  for (int y = (firstRow - 1) * 8; y < lastRow * 8; ++y)
    for (int x = 0; x < pc::Display::Width; ++x)
      ASSERT_TRUE(testing::sameColor(shot.at(x, y), pc::standardColor(paper))) << x << "," << y;
}

// ---- printCentered ----

struct CenteredCase {
  std::string text;
  int firstColumn;  // where the text starts
  int cursorRow;    // relative to the row printed on: 0 stays, 1 the next
  // An absolute column counted from 1, unlike cursorRow.
  int cursorColumn;
};

TEST(PrintCentered, CentresOnTheRowAndEndsTheLineUnlessTheTextEndsWithTwoSemicolons) {
  // The text starts at column 20 minus half its length rounded down, with a closing pair of
  // semicolons left out of the length. "abcde" gives 20 - 2 = 18; "abc;;" counts as three
  // characters, starts at 19 and leaves the cursor at 22, just after the c. A single semicolon
  // inside a text is printed like any other character.
  const std::vector<CenteredCase> cases = {
      {std::string(39, 'a'), 1, 1, 1},
      {"a", 20, 1, 1},
      {"abcd", 18, 1, 1},
      {"abcde", 18, 1, 1},
      {"", 20, 1, 1},
      {"abc;;", 19, 0, 22},
      {";;", 20, 0, 20},
      {std::string(38, 'b') + ";;", 1, 0, 39},
      {"a;b", 19, 1, 1},
  };
  FixtureGame game;
  for (const CenteredCase& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    VekRun run = game.engineOn("");
    run.machine->setMode(pc::VideoMode::Ega16);
    pc::Display& d = run.machine->display();
    // The column is far from 1 on purpose: only the cursor's row may matter to where the text
    // lands.
    d.locate(7, 33);
    printCentered(*run.vek, c.text);
    // The length is tested first because the cases include "" and "a", for which size() - 2 would
    // wrap round and substr would throw.
    const bool keepsRow = c.text.size() >= 2 && c.text.substr(c.text.size() - 2) == ";;";
    const std::string shown = keepsRow ? c.text.substr(0, c.text.size() - 2) : c.text;
    // A row with nothing printed reads back as an empty string, so the leading blanks are expected
    // only when there is text.
    const std::string expected =
        shown.empty() ? "" : std::string(static_cast<size_t>(c.firstColumn) - 1, ' ') + shown;
    EXPECT_EQ(run.row(7), expected);
    EXPECT_EQ(d.cursorRow(), 7 + c.cursorRow);
    EXPECT_EQ(d.cursorColumn(), c.cursorColumn);
    if (keepsRow) {
      EXPECT_EQ(run.row(8), "");
    }
  }
}

// By the rule of the test above, 40 characters would start at column 20 - 20 = 0, which is off the
// screen. The third text is still 40 long once its semicolons are taken off, while 38 characters
// and the semicolons fit.
TEST(PrintCentered, ATextOf40CharactersOrMoreFailsWith5) {
  FixtureGame game;
  for (const std::string& text :
       {std::string(40, 'x'), std::string(41, 'x'), std::string(40, 'x') + ";;"}) {
    SCOPED_TRACE(text.size());
    VekRun run = game.engineOn("");
    run.machine->setMode(pc::VideoMode::Ega16);
    try {
      printCentered(*run.vek, text);
      // ADD_FAILURE does not leave the test as FAIL would, so the remaining lengths are still
      // tried.
      ADD_FAILURE() << "no failure";
    } catch (const pc::Failure& f) {
      EXPECT_EQ(f.number, 5);
    }
  }
}

// ---- the title screen ----

TEST(TitleScreen, ShowsTheGameInItsRowsAndColoursOverItsSong) {
  FixtureGame game;
  // Filled inside the routine as soon as the title screen returns, so it holds the colour that the
  // screen hands on to its caller.
  int colorAfter = 0;
  const VekRun run = game.runRoutine("drivers both\nsnap title\nkey x\n",
                                     [&colorAfter](Engine& vek) {
                                       showTitleScreen(vek);
                                       colorAfter = vek.display().foreground();
                                     },
                                     loadFixtureGameData);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(colorAfter, 15);
  struct Row {
    int row, color;
    std::string text;
  };
  // The blanks follow from printCentered: "Press ANY Key to BEGIN" has 22 characters, starts at
  // column 20 - 11 = 9 and so has 8 blanks before it.
  const std::vector<Row> rows = {
      {2, 2, std::string(9, ' ') + "Test Author Presents:"},
      {5, 11, std::string(13, ' ') + "Fixture Quest"},
      {9, 9, std::string(17, ' ') + "2024"},
      {11, 13, std::string(13, ' ') + "Version: 1.0"},
      {20, 15, std::string(8, ' ') + "Press ANY Key to BEGIN"},
  };
  const std::vector<std::string> text = run.snapText("title");
  const Picture shot = run.snapPicture("title");
  // The last row already checked. With it the loop also proves the gaps black: rows 1, 3 to 4, 6
  // to 8, 10 and 12 to 19; the call after the loop takes 21 to 25.
  int previous = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(text.at(static_cast<size_t>(r.row) - 1), r.text);
    // The text begins at column 1, so its length is also its last column: "2024" after 17 blanks
    // fills columns 18 to 21.
    const int first = static_cast<int>(r.text.find_first_not_of(' ')) + 1;
    expectCellColors(shot, r.row, first, static_cast<int>(r.text.size()), r.color, 0);
    expectPlainRows(shot, previous + 1, r.row - 1, 0);
    previous = r.row;
  }
  expectPlainRows(shot, 21, 25, 0);

  // The song is loaded and played before the wait and stopped and freed after the key.
  const int open = run.traceIndex("song open title.mid");
  const int play = run.traceIndexWith("song play title.mid");
  const int snap = run.traceIndex("snap title");
  const int stop = run.traceIndex("song stop");
  const int freed = run.traceIndexWith("song free title.mid");
  // A line that is not in the trace has index -1, which would satisfy the comparisons below
  // without the song ever being opened.
  ASSERT_GE(open, 0);
  EXPECT_LT(open, play);
  EXPECT_LT(play, snap);
  EXPECT_LT(snap, stop);
  // Nothing may come between stopping the song and freeing it.
  EXPECT_EQ(freed, stop + 1);
}

TEST(TitleScreen, AnyKeyEndsItAndTheSongRestartsWhileItWaits) {
  for (const char* key : {"x", "enter", "esc", "f1", "up", "space"}) {
    SCOPED_TRACE(key);
    FixtureGame game;
    // The wait keeps the title up for 1500 milliseconds before the key, long enough for the short
    // song to end at about 500 and 1000 and be restarted each time.
    const VekRun run = game.runRoutine(std::string("drivers both\nwait 1500\nkey ") + key + "\n",
                                       [](Engine& vek) { showTitleScreen(vek); },
                                       loadFixtureGameData);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.state().currentKey.empty());
    // The fixture's song lasts half a second.
    EXPECT_GE(run.tracedWith("song restart title.mid").size(), 2u);
    EXPECT_GE(run.traceIndexWith("song free title.mid"), 0);
  }
}

TEST(TitleScreen, ALineOf40CharactersEndsTheEngineWithError5) {
  struct LongCase {
    const char* what;
    // A pointer to member lets each case name the one answer that it makes too long.
    std::string formats::GameDataAnswers::*field;
    size_t length;
    bool fails;
  };
  using A = formats::GameDataAnswers;
  // What counts is the printed line with its fixed words. An author of 30 plus the 10 characters
  // of " Presents:" makes 40 and fails, while 29 makes 39 and fits; "Version: " adds 9, so a
  // version of 31 also reaches 40.
  const std::vector<LongCase> cases = {
      {"title of 40", &A::gameTitle, 40, true},      {"title of 39", &A::gameTitle, 39, false},
      {"author of 30", &A::gameAuthor, 30, true},    {"author of 29", &A::gameAuthor, 29, false},
      {"version of 31", &A::gameVersion, 31, true},  {"year of 45", &A::gameYear, 45, true},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureGame game;
    game.answers.*c.field = std::string(c.length, '7');
    // The engine reads its texts from game.vek, so the changed answer has to be written there
    // before the run.
    game.writeGameData();
    // Enter leaves the error screen, or starts a new game from the menu.
    const VekRun run = game.run(TitleKey + "key enter\n");
    if (c.fails) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.row(1), "Run Time error: 5");
      EXPECT_FALSE(run.traced("song free title.mid handle 0"));
      EXPECT_FALSE(game.exists("temp.vsv"));
    } else {
      // The script ends in the options menu.
      EXPECT_EQ(run.status, 124);
      EXPECT_GE(run.traceIndex("song open options.mid"), 0);
    }
  }
  FixtureGame game;
  game.answers.gameTitle = std::string(39, 'T');
  game.writeGameData();
  const VekRun run = game.run("drivers both\nsnap title\nkey x\n");
  EXPECT_EQ(run.snapText("title").at(4), std::string(39, 'T'));  // from column 1
}

// ---- the options menu ----

const std::string Top = "┌" + repeat("─", 38) + "┐";
const std::string Side = "│" + std::string(38, ' ') + "│";
const std::string Divider = "╞" + repeat("═", 38) + "╡";
const std::string Bottom = "└" + repeat("─", 38) + "┘";

// Index 0 is screen row 5, so the options at 7, 10 and 13 stand on rows 12, 15 and 18. Each line
// is 40 columns wide, frame included.
std::vector<std::string> expectedBox() {
  std::vector<std::string> box(17, Side);
  box[0] = Top;
  box[2] = "│         Select an Option Below       │";
  box[4] = Divider;
  box[7] = "│            START NEW GAME            │";
  box[10] = "│           RESTORE OLD GAME           │";
  box[13] = "│              EXIT GAME               │";
  box[16] = Bottom;
  return box;
}

// The box with the pointer in front of one option: rows 12, 15 or 18.
std::vector<std::string> boxWithPointerOn(int row) {
  std::vector<std::string> box = expectedBox();
  std::string& line = box[static_cast<size_t>(row) - 5];
  // Column 10 is the ninth blank after the frame's first character (three bytes in UTF-8).
  line.replace(3 + 8, 1, "►");
  return box;
}

// Compares one snapshot twice, as text and as pixels, since the text alone tells nothing about the
// colours. pointerRow must be 12, 15 or 18.
void expectMenu(const VekRun& run, const std::string& snap, int pointerRow) {
  const std::vector<std::string> text = run.snapText(snap);
  const std::vector<std::string> box = boxWithPointerOn(pointerRow);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(text.at(static_cast<size_t>(row) - 1), "") << row;
  for (int row = 5; row <= 21; ++row)
    EXPECT_EQ(text.at(static_cast<size_t>(row) - 1), box[static_cast<size_t>(row) - 5]) << row;

  // Red background, the box in colour 12, the chosen option from its pointer on in colour 9.
  const Picture shot = run.snapPicture(snap);
  expectPlainRows(shot, 1, 4, 4);
  for (int row = 5; row <= 21; ++row) {
    SCOPED_TRACE(row);
    if (row == pointerRow) {
      // The pointer line ends with the option's last letter.
      const int last = pointerRow == 12 ? 27 : pointerRow == 15 ? 28 : 24;
      expectCellColors(shot, row, 1, 9, 12, 4);
      expectCellColors(shot, row, 10, last, 9, 4);
      // This stretch includes the right frame in column 40, which supplies the ink that
      // expectCellColors demands even though the rest is blank.
      expectCellColors(shot, row, last + 1, 40, 12, 4);
    } else {
      expectCellColors(shot, row, 1, 40, 12, 4);
    }
  }
}

TEST(OptionsMenu, DrawsItsBoxOnRedWithThePointerOnTheChoiceAndAsksTheName) {
  FixtureGame game;
  // The first Enter takes the option that the pointer starts on. The snapshot "name" falls while
  // the name is being asked, so the menu is still on the screen.
  const VekRun run = game.run(TitleKey + "key enter\nsnap name\nline Hero\nsnap play\n");
  EXPECT_EQ(run.status, 124);  // the script ends in play
  expectMenu(run, "name", 12);
  const std::vector<std::string> text = run.snapText("name");
  EXPECT_EQ(text.at(22), "Please Enter your name");
  expectCellColors(run.snapPicture("name"), 23, 1, 22, 12, 4);
  EXPECT_EQ(run.state().player.playerName, "Hero        ");
  // The menu gives play a black background again: the debug line's row below the map is bare.
  expectPlainRows(run.snapPicture("play"), 25, 25, 0);

  // options.mid plays while the menu is up; it is stopped and freed before the map's song.
  const int open = run.traceIndex("song open options.mid");
  const int freed = run.traceIndexWith("song free options.mid");
  // Guards the order checks below against a song that was never opened, whose index would be -1.
  ASSERT_GE(open, 0);
  EXPECT_LT(run.traceIndexWith("song play options.mid"), run.traceIndex("snap name"));
  EXPECT_LT(run.traceIndex("snap name"), freed);
  EXPECT_EQ(run.trace.at(static_cast<size_t>(freed) - 1), "song stop");
  EXPECT_LT(freed, run.traceIndex("song open town.mid"));
}

TEST(OptionsMenu, ThePointerFollowsTheArrowsAndWrapsRound) {
  // Each pass draws the box, reads the key and then puts the pointer back, so the pointer of a
  // choice shows between passes. The snapshots fall in the two waits, well away from the retrace
  // ticks where the box has just wiped it.
  FixtureGame game;
  // The three keys fall at about 0, 300 and 600 milliseconds, so each snapshot comes some 207
  // after its key. The pointer goes from row 12 to 15, to 18 and back to 12.
  const VekRun run = game.runRoutine(
      "drivers both\nsnapat 207 restore\nsnapat 507 exit\nsnapat 807 start\n"
      "key down\nwait 300\nkey down\nwait 300\nkey down\nwait 300\nkey enter\nline Hero\n",
      [](Engine& vek) { runOptionsMenu(vek); }, menuScreen);
  EXPECT_EQ(run.status, 0);
  expectMenu(run, "restore", 15);
  expectMenu(run, "exit", 18);
  expectMenu(run, "start", 12);
  EXPECT_EQ(run.state().player.playerName, "Hero        ");
}

TEST(OptionsMenu, EnterActsOnTheChoiceThatTheArrowsReached) {
  struct ChoiceCase {
    const char* keys;
    const char* shows;  // the screen that follows Enter
    int row;
  };
  // Up from the first option wraps to the last, so one Up reaches the exit and two reach the
  // restore. Up and then Down crosses the edge both ways and ends where it began. The keys of the
  // last case leave the choice alone.
  const std::vector<ChoiceCase> cases = {
      {"", "Please Enter your name", 23},
      {"key up\n", "Thank you for using VEK", 1},
      {"key up\nkey down\n", "Please Enter your name", 23},
      {"key down\n", "Previous saved games...", 1},
      {"key down\nkey down\n", "Thank you for using VEK", 1},
      {"key down\nkey down\nkey down\n", "Please Enter your name", 23},
      {"key up\nkey up\n", "Previous saved games...", 1},
      {"key x\nkey f1\nkey esc\nkey right\nkey tab\n", "Please Enter your name", 23},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.keys);
    FixtureGame game;
    const VekRun run = game.run(TitleKey + c.keys + "key enter\nsnap after\n");
    EXPECT_EQ(run.snapText("after").at(static_cast<size_t>(c.row) - 1), c.shows);
    // The conversion to std::string matters: two plain character pointers would be compared by
    // address, not by their letters.
    const bool exits = std::string(c.shows) == "Thank you for using VEK";
    // Only the exit ends the engine by itself; the other two screens still wait for input when the
    // script runs out, which gives 124.
    EXPECT_EQ(run.status, exits ? 0 : 124);
    if (exits) {
      // The menu's song is stopped and freed before the closing screen.
      const int freed = run.traceIndexWith("song free options.mid");
      // Also keeps the index freed - 1 below from going under zero.
      ASSERT_GE(freed, 1);
      EXPECT_EQ(run.trace.at(static_cast<size_t>(freed) - 1), "song stop");
      EXPECT_LT(freed, run.traceIndex("delete temp.vsv"));
      EXPECT_FALSE(game.exists("temp.vsv"));
    }
  }
}

TEST(OptionsMenu, TheNameIsCutOrPaddedTo12AndTakesOnly7BitCharacters) {
  // A name always comes out 12 characters long: 16 letters lose the last four, and "  Ann  " loses
  // its leading blanks before it is padded with nine. In the é case the letter after \xa9 must not
  // be a hexadecimal digit, or the compiler would read it as part of the escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hero", "Hero        "},
      {"Abcdefghijklmnop", "Abcdefghijkl"},
      {"", "            "},
      {"H\xc3\xa9ro", "Hro         "},  // an é typed is refused
      {"  Ann  ", "Ann         "},
  };
  for (const auto& [typed, name] : cases) {
    SCOPED_TRACE(typed);
    FixtureGame game;
    int foreground = 0, background = 0;
    // The colours are read inside the routine, right after the menu returns: it has to leave 15 on
    // 0 behind although it draws in 12 on 4.
    const VekRun run = game.runRoutine("drivers both\nkey enter\nline " + typed + "\n",
                                       [&](Engine& vek) {
                                         runOptionsMenu(vek);
                                         foreground = vek.display().foreground();
                                         background = vek.display().background();
                                       },
                                       menuScreen);
    EXPECT_EQ(run.status, 0);
    const EngineState& s = run.state();
    EXPECT_EQ(s.player.playerName, name);
    EXPECT_EQ(s.gameLoaded, No);
    EXPECT_FALSE(s.restoredFromMenu);
    EXPECT_EQ(foreground, 15);
    EXPECT_EQ(background, 0);
  }
}

TEST(OptionsMenu, ARestoreLeftWithoutAFileAsksTheNameForANewGame) {
  FixtureGame game;
  // Down and Enter choose the restore, the next Enter and the empty line pass through its screen
  // without naming a file, and only then is the name asked.
  const VekRun run =
      game.run(TitleKey + "key down\nkey enter\nkey enter\nline\nsnap name\nline Zed\n");
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.snapText("name").at(22), "Please Enter your name");
  const EngineState& s = run.state();
  EXPECT_FALSE(s.restoredFromMenu);
  EXPECT_EQ(s.gameLoaded, No);
  EXPECT_EQ(s.player.playerName, "Zed         ");
  // Together with the start map below this shows that the abandoned restore left a new game's
  // values in place.
  EXPECT_EQ(s.player.playerLevel, 1);
  EXPECT_EQ(pc::trimRight(s.curMap), "start.map");
}

TEST(OptionsMenu, ARestoredGameStartsOnItsSavedMapWithItsSavedValues) {
  FixtureGame game;
  // A save of this game, made by the engine's own writer: level 3 on second.map at (7, 8).
  {
    // The inner block ends this engine before the game itself is run, so the two meet only through
    // the file hero.vsv.
    VekRun maker = game.engineOn("");
    loadFixtureGameData(*maker.vek);
    EngineState& s = maker.state();
    // The saved values differ from those of a new game, which has level 1, 30 hit points, the cell
    // (3, 4) and start.map, so a restore that did nothing could not pass.
    s.curMap = "second.map";
    s.prevMap = "start.map";
    s.player.playerX = 7;
    s.player.playerY = 8;
    s.player.playerLevel = 3;
    s.player.playerHp = 17;
    s.player.playerGold = 250;
    s.player.playerName = "Saved       ";
    writeSaveFile(*maker.vek, "hero.vsv");
  }
  const VekRun run =
      game.run(TitleKey + "key down\nkey enter\nkey enter\nline hero.vsv\nkey enter\n");
  EXPECT_EQ(run.status, 124);
  const EngineState& s = run.state();
  EXPECT_TRUE(s.restoredFromMenu);
  // gameLoaded is No here just as after a new game; restoredFromMenu is the flag that tells the
  // two apart.
  EXPECT_EQ(s.gameLoaded, No);
  EXPECT_EQ(pc::trimRight(s.curMap), "second.map");
  EXPECT_EQ(s.player.playerX, 7);
  EXPECT_EQ(s.player.playerY, 8);
  EXPECT_EQ(s.player.playerLevel, 3);
  EXPECT_EQ(s.player.playerHp, 17);
  EXPECT_EQ(s.player.playerGold, 250);
  EXPECT_EQ(s.player.playerName, "Saved       ");
  // No name was asked; the saved map's song plays.
  EXPECT_LT(run.traceIndexWith("song free options.mid"), run.traceIndex("song open cave.mid"));
  // town.mid is what a new game opens on the start map, so hearing it would mean that play had
  // gone there first.
  EXPECT_EQ(run.traceIndex("song open town.mid"), -1);
}

}  // namespace
}  // namespace engine
