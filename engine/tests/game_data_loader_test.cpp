// Loading game.vek and tile.lst: the lines on the intro screen, the pauses on the clock, what is
// stored, and every failure through the whole engine.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "pc/host.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

// Two styles of test share this code. Most drive loadGameDataFile and loadTileList directly on a
// machine from engineOn, then read the text rows, the clock and the EngineState they filled; the
// rest run the whole engine with scripted keys and judge its exit and last screen. The FixtureGame
// must exist first, because the loaders find their files in the current directory it sets up.
// Changes to its answers or names count only once they are written out again. Pauses are measured
// as differences of the replay machine's own clock.
double elapsed(VekRun& run) { return run.machine->elapsed(); }

TEST(GameDataLoader, PrintsItsLinesOverTheIntroAndPausesFiveSecondsEach) {
  FixtureGame game;
  VekRun run = game.engineOn("drivers none\n");
  run.machine->setMode(pc::VideoMode::Vga256);
  const double start = elapsed(run);
  loadGameDataFile(*run.vek);
  const double afterGameData = elapsed(run);
  EXPECT_EQ(run.state().errorContext, 0);
  loadTileList(*run.vek);
  const double afterTileList = elapsed(run);
  EXPECT_EQ(run.state().errorContext, 0);

  EXPECT_EQ(run.row(1), "LOADING GAME.VEK ... OK");
  EXPECT_EQ(run.row(2), "LOADING TILE.LST ... OK");
  // "LOADING GAME.VEK" fills columns 1 to 16, so the zero-based offset 17 is column 18, where the
  // second text begins. The row comparison alone would not tell a printed blank in column 17 from
  // a skipped one.
  EXPECT_EQ(run.display().rowText(1).substr(17, 6), "... OK");
  for (int c = 1; c <= 23; ++c) {
    if (c == 17) continue;  // between the two texts, never printed
    ASSERT_EQ(run.color(1, c), 12) << c;
    ASSERT_EQ(run.color(2, c), 10) << c;
  }
  // Each loader is timed from the end of the one before, so the bounds prove one pause per file
  // rather than ten seconds spent anywhere.
  EXPECT_GE(afterGameData - start, 5.0);
  EXPECT_LT(afterGameData - start, 5.1);
  EXPECT_GE(afterTileList - afterGameData, 5.0);
  EXPECT_LT(afterTileList - afterGameData, 5.1);
}

TEST(GameDataLoader, StoresTheGameAndPutsThePlayerOnTheStartCell) {
  FixtureGame game;
  game.answers.startX = 2.5f;  // halves go to the even neighbour
  game.answers.startY = 11.5f;
  // Fifteen characters go in and the first twelve come back, while "Potion" is padded with six
  // blanks to the same width.
  game.answers.items(2).itemName = "Fifteen chars!!";
  game.answers.monsters(4).monsterName = "A monster name";
  game.writeGameData();
  // Only the list is loaded in this test and no image is built from it, so the name needs no tile
  // file behind it.
  game.tileNames(10) = "last.vtl";
  game.writeTileList();
  VekRun run = game.engineOn("drivers none\n");
  run.machine->setMode(pc::VideoMode::Vga256);
  loadGameDataFile(*run.vek);
  loadTileList(*run.vek);

  const EngineState& s = run.state();
  EXPECT_EQ(s.game.gameTitle, "Fixture Quest");
  EXPECT_EQ(s.game.startMapFile, "start.map");
  // The pair pins the rounding: always rounding halves up would turn 2.5 into 3, and cutting the
  // fraction off would turn 11.5 into 11.
  EXPECT_EQ(s.player.playerX, 2);
  EXPECT_EQ(s.player.playerY, 12);
  EXPECT_EQ(s.game.items(2).itemName, "Fifteen char");
  EXPECT_EQ(s.game.items(1).itemName, "Potion      ");
  EXPECT_EQ(s.game.monsters(4).monsterName, "A monster name");
  EXPECT_EQ(s.game.levelMaxHp(10), 120);
  EXPECT_EQ(s.game.levelExpToNext(9), 90);
  EXPECT_EQ(s.tileFiles(1), "tile1.vtl");
  EXPECT_EQ(s.tileFiles(10), "last.vtl");
}

TEST(GameDataLoader, ACommaInATileListLineShiftsTheNamesAfterIt) {
  FixtureGame game;
  // Names are taken field by field, not line by line. The comma makes two fields of the first line
  // and the empty line counts as an empty name, so ten fields are used up at i.vtl and j.vtl is
  // left over.
  game.write("tile.lst",
             "a.vtl,b.vtl\r\nc.vtl\r\n\r\nd.vtl\r\ne.vtl\r\nf.vtl\r\ng.vtl\r\nh.vtl\r\n"
             "i.vtl\r\nj.vtl\r\n");
  VekRun run = game.engineOn("drivers none\n");
  run.machine->setMode(pc::VideoMode::Vga256);
  loadTileList(*run.vek);
  // Entry 0 is filler that lets the index match tile numbers, which start at 1.
  const std::vector<std::string> expected = {"",      "a.vtl", "b.vtl", "c.vtl", "",     "d.vtl",
                                             "e.vtl", "f.vtl", "g.vtl", "h.vtl", "i.vtl"};
  for (int t = 1; t <= 10; ++t) EXPECT_EQ(run.state().tileFiles(t), expected[t]) << t;
}

TEST(GameDataLoader, InTheWholeEngineACommaShiftsTheTilesThatGetBuilt) {
  FixtureGame game;
  std::string list = game.read("tile.lst");
  // Only the first line is replaced. The old second line, tile2.vtl, therefore becomes the third
  // name, and each later name moves up by one.
  list.replace(0, list.find("\r\n"), "tile1.vtl,tile2.vtl");
  game.write("tile.lst", list);
  const VekRun run = game.run("drivers none\nkey c\nkey x\nkey down\nkey down\nkey enter\n");
  ASSERT_EQ(run.status, 0);
  const EngineState& s = run.state();
  // Tile 3 is the second file again, and the tenth name of the list is never read.
  EXPECT_EQ(s.tileFiles(3), "tile2.vtl");
  EXPECT_EQ(s.tileFiles(10), "tile9.vtl");
  // Solidity and pixels follow the file, not the tile number: tile2.vtl is the fixture's solid
  // tile. Pixel (2, 2) is checked because it shows the tile's own colour, away from the white
  // corner.
  EXPECT_EQ(s.tileSolid(3), 1);
  EXPECT_EQ(s.tilePixels(3, 2, 2), 2);
  EXPECT_EQ(s.tilePixels(10, 2, 2), 9);
}

TEST(GameDataLoader, APauseThatCrossesMidnightStillLastsFiveSeconds) {
  // Noon is the plain case. The others reach midnight after three seconds, after one, and exactly
  // as the pause ends; a count of seconds since midnight falls back to 0 there.
  for (const char* clock : {"12:00:00", "23:59:57", "23:59:59", "23:59:55"}) {
    FixtureGame game;
    VekRun run = game.engineOn(std::string("clock ") + clock + "\n");
    const double start = elapsed(run);
    pauseFiveSeconds(*run.vek);
    EXPECT_GE(elapsed(run) - start, 5.0) << clock;
    EXPECT_LT(elapsed(run) - start, 5.01) << clock;
  }
}

// ---- failures, through the whole engine ----

struct FailureCase {
  // Also becomes the test's name once everything but letters and digits is dropped, so two cases
  // must still differ after that.
  const char* what;
  // Runs after the fixture has written a good game and before the engine starts.
  std::function<void(FixtureGame&)> spoil;
  std::string firstRows;  // row 1 (generic screen) or row 2 (numbered screens)
};

class LoaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoaderFailure, EndsOnItsScreenWithTheMarkerGone) {
  const FailureCase& c = GetParam();
  FixtureGame game;
  c.spoil(game);
  const VekRun run = game.run("drivers none\nkey c\nkey enter\n");
  EXPECT_EQ(run.status, 1);
  // The expected text itself selects the row: one that begins with "Run Time error:" is looked for
  // on row 1, any other on row 2.
  const bool generic = c.firstRows.rfind("Run Time error:", 0) == 0;
  EXPECT_EQ(run.row(generic ? 1 : 2), c.firstRows);
  EXPECT_FALSE(game.exists("temp.vsv"));
  // The file's absence alone would also hold if it had never been created, so the deletion must be
  // in the trace as well.
  EXPECT_TRUE(run.traced("delete temp.vsv"));
  EXPECT_EQ(run.trace.back(), "exit 1");
}

// Keeps the line ends, so the result stops cleanly between two lines. The text must contain at
// least `lines` of them.
std::string firstLines(const std::string& bytes, int lines) {
  size_t at = 0;
  for (int i = 0; i < lines; ++i) at = bytes.find("\r\n", at) + 2;
  return bytes.substr(0, at);
}

INSTANTIATE_TEST_SUITE_P(
    Everything, LoaderFailure,
    ::testing::Values(
        FailureCase{"missing game data", [](FixtureGame& g) { g.remove("game.vek"); },
                    "Unexpected error #78"},
        FailureCase{"magic in other letter case",
                    [](FixtureGame& g) {
                      std::string bytes = g.read("game.vek");
                      // The explicit length 12 is needed because the NUL after VEK would otherwise
                      // end the string at three characters.
                      bytes.replace(0, 12, std::string("VEK\0GAME.VEK", 12));
                      g.write("game.vek", bytes);
                    },
                    "Unexpected error #77"},
        FailureCase{"no magic line at all",
                    [](FixtureGame& g) { g.write("game.vek", "Fixture Quest\r\n"); },
                    "Unexpected error #77"},
        FailureCase{"cut short after line 100",
                    [](FixtureGame& g) { g.write("game.vek", firstLines(g.read("game.vek"), 100)); },
                    "Run Time error: 62"},
        FailureCase{"only the magic line",
                    [](FixtureGame& g) { g.write("game.vek", firstLines(g.read("game.vek"), 1)); },
                    "Run Time error: 62"},
        FailureCase{"a number beyond 16 bits",
                    [](FixtureGame& g) {
                      // One more than 32767 would already be too much for a signed 16-bit number.
                      g.answers.levelMaxHp(3) = 40000;
                      g.writeGameData();
                    },
                    "Run Time error: 6"},
        FailureCase{"a number in exponent form",
                    [](FixtureGame& g) {
                      g.answers.monsters(2).monsterHp = 12345678;
                      g.writeGameData();
                    },
                    "Run Time error: 6"},
        FailureCase{"missing tile list", [](FixtureGame& g) { g.remove("tile.lst"); },
                    "Unexpected error #79"},
        FailureCase{"a tile list of nine lines",
                    [](FixtureGame& g) { g.write("tile.lst", firstLines(g.read("tile.lst"), 9)); },
                    "Run Time error: 62"},
        FailureCase{"a game data file that is a directory",
                    [](FixtureGame& g) {
                      // The file has to go first, since a directory cannot be created under a name
                      // that a file holds. The name then exists but cannot be read as a file,
                      // which gives 75 and not the missing-file screen #78.
                      g.remove("game.vek");
                      std::filesystem::create_directory(g.gameDir / "game.vek");
                    },
                    "Run Time error: 75"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      // Test names may not contain blanks or punctuation, so "a number beyond 16 bits" becomes
      // "anumberbeyond16bits".
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST(GameDataLoader, LinesAfterTheLastAreNeverRead) {
  FixtureGame game;
  // Both additions would cause trouble if they were read: a quote that never closes and a number
  // far beyond 16 bits.
  game.write("game.vek", game.read("game.vek") + "\"unclosed,\r\n99999999\r\n");
  game.write("tile.lst", game.read("tile.lst") + "99999999,\"\r\n");
  VekRun run = game.engineOn("drivers none\n");
  run.machine->setMode(pc::VideoMode::Vga256);
  loadGameDataFile(*run.vek);
  loadTileList(*run.vek);
  EXPECT_EQ(run.state().game.startMapFile, "start.map");
  EXPECT_EQ(run.state().tileFiles(10), "tile10.vtl");
}

}  // namespace
}  // namespace engine
