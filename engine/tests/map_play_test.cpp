// Map play: walking and bumping, the four edges, warp points and their chains, the map song
// rule, the debug line, the per-pass derived values and the gold limit, a game loaded during
// play, and the failures of a map's file, tiles and cells at its entry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/failure.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::Picture;
using testing::VekRun;

// The engine from its start to the first pass of play, as a new game called Hero.
const std::string NewGame = "drivers both\nkey x\nkey enter\nline Hero\n";

// Tile number that the walking tests expect at (5, 4) of the fixture's start.map, the solid cell
// right of the open cell (4, 4).
constexpr int Wall = 2;

// A map of one walkable tile everywhere, all edges closed.
formats::MapData floorMap(int floor, const std::string& song) {
  formats::MapData map;
  // Cells count from 1, but mapTiles counts from 0 and takes the column first, so cell (10, 6) is
  // mapTiles(9, 5). Swapping the arguments would run past the 12 rows.
  for (int r = 1; r <= formats::MapRows; ++r)
    for (int c = 1; c <= formats::MapColumns; ++c) map.mapTiles(c - 1, r - 1) = int16_t(floor);
  map.mapMusic = song;
  return map;
}

// The target cell matters for kind 2, which jumps to it. Kind 1 works out the arrival cell from
// the player's own, so its callers can leave x and y at 0.
formats::MapExit exitTo(int kind, const std::string& map, int x = 0, int y = 0) {
  return formats::MapExit{int16_t(kind), map, int16_t(x), int16_t(y)};
}

// The first pair is the cell that triggers the warp on the map holding the point. The second pair
// is the arrival cell on the map named here.
formats::WarpPoint warp(const std::string& map, int x, int y, int destX, int destY) {
  return formats::WarpPoint{map, int16_t(x), int16_t(y), int16_t(destX), int16_t(destY)};
}

// The map goes through the real file format, so the engine reads it as it would read a game's own
// map. A fixture map of the same name is replaced.
void writeMap(const FixtureGame& game, const std::string& name, const formats::MapData& map) {
  game.write(name, formats::mapFileBytes(map));
}

// Changing the answers is not enough: the game data has to be written again for the engine to find
// the new cell. Call this before the engine starts.
void startAt(FixtureGame& game, int x, int y) {
  game.answers.startX = static_cast<float>(x);
  game.answers.startY = static_cast<float>(y);
  game.writeGameData();
}

// The screen pixel of a cell at an offset inside it, as shown.
pc::Rgb cellPixel(const Picture& shot, int c, int r, int dx, int dy) {
  // Cells are 16 pixels wide and high and count from 1, while pixels and offsets count from 0.
  // Cell (3, 4) therefore begins at pixel (32, 48), and dx and dy run from 0 to 15.
  return shot.at(16 * (c - 1) + dx, 16 * (r - 1) + dy);
}

// The cell shows the fixture tile `tile` whole: no sprite on it.
void expectBareCell(const Picture& shot, int c, int r, int tile) {
  // The fixture's tile colours are asked for with 1-based x and y, hence the minus 1 for the
  // screen offset. A failed ASSERT leaves this helper at the first wrong pixel, but the calling
  // test carries on.
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x)
      ASSERT_TRUE(testing::sameColor(cellPixel(shot, c, r, x - 1, y - 1),
                                     pc::standardColor(testing::tileColor(tile, x, y))))
          << "cell " << c << "," << r << " pixel " << x << "," << y;
}

// The sprite stands on the cell over tile `tile`: its body where it has colour, the tile around.
void expectSpriteOn(const Picture& shot, int c, int r, int tile) {
  const formats::ImageGrid sprite = testing::spriteGrid();
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x) {
      // Colour 0 in the sprite is transparent, so the tile's own colour is expected there. This
      // catches a sprite drawn as a solid block as well as one that is missing.
      const int color = sprite(x, y) != 0 ? sprite(x, y) : testing::tileColor(tile, x, y);
      ASSERT_TRUE(testing::sameColor(cellPixel(shot, c, r, x - 1, y - 1), pc::standardColor(color)))
          << "cell " << c << "," << r << " pixel " << x << "," << y;
    }
}

// The first n lines of a file, each with its CR LF.
std::string firstLines(const std::string& bytes, int n) {
  // Each turn moves end just past the next CR LF: for "a\r\nb\r\n" and n = 1 it becomes 1 + 2 = 3,
  // which keeps "a\r\n". The text must hold at least n line ends.
  size_t end = 0;
  for (int i = 0; i < n; ++i) end = bytes.find("\r\n", end) + 2;
  return bytes.substr(0, end);
}

bool samePicture(const Picture& a, const Picture& b) {
  // The sizes are compared first, because the loop indexes both pixel lists by the length of a's.
  if (a.width != b.width || a.height != b.height) return false;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (!testing::sameColor(a.pixels[i], b.pixels[i])) return false;
  return true;
}

// ---- walking ----

TEST(Walking, ArrowsMoveTheSpriteAndASolidTileOnlyBeeps) {
  FixtureGame game;  // start (3, 4) beside the wall at (5, 4)
  // The player goes from (3, 4) to (4, 4), bumps into (5, 4), then steps to (4, 5), (3, 5) and
  // back to (3, 4). The round trip lets the last snapshot be compared with the first.
  const VekRun run = game.run(NewGame +
                              "snap start\nkey right\nsnap walked\nkey right\nsnap bumped\n"
                              "key down\nsnap down\nkey left\nkey up\nsnap back\n");
  // Status 124 means the script was used up while the engine still wanted input. For a test that
  // stops in the middle of play this is the normal end.
  EXPECT_EQ(run.status, 124);
  const Picture start = run.snapPicture("start");
  expectSpriteOn(start, 3, 4, 1);
  expectBareCell(start, 4, 4, 1);
  const Picture walked = run.snapPicture("walked");
  expectSpriteOn(walked, 4, 4, 1);
  expectBareCell(walked, 3, 4, 1);
  expectBareCell(walked, 5, 4, Wall);
  EXPECT_TRUE(samePicture(walked, run.snapPicture("bumped")));
  const Picture down = run.snapPicture("down");
  expectSpriteOn(down, 4, 5, 1);
  expectBareCell(down, 4, 4, 1);
  // Equal pictures show that no step left a piece of the sprite behind on the cells it crossed.
  EXPECT_TRUE(samePicture(run.snapPicture("back"), start));

  // One beep, for the bump alone.
  ASSERT_EQ(run.tracedWith("beep").size(), 1u);
  // The trace keeps events in order, so a beep between these two snapshots can come from no other
  // key than the second right arrow.
  EXPECT_GT(run.traceIndex("beep"), run.traceIndex("snap walked"));
  EXPECT_LT(run.traceIndex("beep"), run.traceIndex("snap bumped"));
  EXPECT_EQ(run.state().player.playerX, 3);
  EXPECT_EQ(run.state().player.playerY, 4);
}

TEST(Walking, ABumpRedrawsNothingWhileAStepGivesTheBareMapBack) {
  FixtureGame game;
  // An arrow arrives as two characters, a NUL and a code. The length has to be given, since a
  // plain literal would end at the NUL and give an empty string.
  const std::string RightKey("\0M", 2);
  int afterStep = -1, afterBump = -1, x = 0;
  const VekRun run = game.runRoutine(
      "drivers none\n",
      [&](Engine& vek) {
        pc::Display& d = vek.display();
        // A mark over the map, far from the player, that only a redraw would wipe.
        d.pset(150, 150, 13);
        vek.state.currentKey = RightKey;
        movePlayer(vek);
        afterStep = d.point(150, 150);
        // The step has wiped the mark, so it is set again. Otherwise the bump would be judged on a
        // pixel that was already back to the floor's colour.
        d.pset(150, 150, 13);
        vek.state.currentKey = RightKey;  // into the wall at (5, 4)
        movePlayer(vek);
        afterBump = d.point(150, 150);
        x = vek.state.player.playerX;
      },
      testing::startPlay);
  EXPECT_EQ(run.status, 0);
  // Pixel (150, 150) lies in cell (10, 10), whose floor tile shows colour 1 there. Reading 1 means
  // the step redrew the map, and the 13 below means the bump left the screen alone.
  EXPECT_EQ(afterStep, 1);
  EXPECT_EQ(afterBump, 13);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(run.tracedWith("beep").size(), 1u);
}

TEST(Walking, KeysThatPlayDoesNotKnowDoNothing) {
  FixtureGame game;
  // The list mixes plain keys, two-character extended keys and the empty string, which stands for
  // a pass with no key pressed.
  for (const std::string& key : {std::string("a"), std::string(" "), std::string("\r"),
                                 std::string("\0<", 2), std::string("\0G", 2),
                                 std::string("\0D", 2), std::string()}) {
    SCOPED_TRACE(key.size() == 2 ? "extended " + std::to_string(int(key[1])) : key);
    int mark = -1;
    const VekRun run = game.runRoutine(
        "drivers none\n",
        [&](Engine& vek) {
          vek.display().pset(150, 150, 13);
          vek.state.currentKey = key;
          // A whole pass runs here, not just movePlayer, so the mark would also reveal a redraw or
          // a debug line set off by another part of the pass.
          runMapStep(vek);
          mark = vek.display().point(150, 150);
        },
        testing::startPlay);
    EXPECT_EQ(mark, 13);
    EXPECT_EQ(run.state().player.playerX, 3);
    EXPECT_EQ(run.state().player.playerY, 4);
    EXPECT_EQ(run.state().debugLine, No);
    EXPECT_FALSE(run.traced("beep"));
  }
}

// ---- the edges ----

struct EdgeCase {
  const char* key;
  // Also the index of the edge in mapExits, so the numbers must keep to the map format's order.
  int direction;  // 1 up, 2 down, 3 left, 4 right
  int startX, startY;
  int wrapX, wrapY;  // where kind 1 puts the player
};

// Wrapping keeps the coordinate along the edge and moves the other to the far end of the 20 by 12
// grid: leaving upwards from (6, 1) arrives at (6, 12).
const std::vector<EdgeCase> Edges = {
    {"up", 1, 6, 1, 6, 12},
    {"down", 2, 6, 12, 6, 1},
    {"left", 3, 1, 6, 20, 6},
    {"right", 4, 20, 6, 1, 6},
};

TEST(Edges, Kind1WrapsKind2JumpsAndAnyOtherKindIsClosed) {
  for (const EdgeCase& e : Edges)
    for (int kind : {1, 2, 0, 3, -1}) {
      SCOPED_TRACE(std::string(e.key) + " kind " + std::to_string(kind));
      FixtureGame game;
      startAt(game, e.startX, e.startY);
      formats::MapData start = floorMap(1, "town.mid");
      // Every kind gets the target (9, 10), so kind 1 also proves that it ignores the stored cell.
      // The other three edges stay closed.
      start.mapExits(e.direction) = exitTo(kind, "second.map", 9, 10);
      writeMap(game, "start.map", start);
      writeMap(game, "second.map", floorMap(3, "town.mid"));

      const VekRun run = game.run(NewGame + "key " + e.key + "\nsnap after\n");
      EXPECT_EQ(run.status, 124);
      const EngineState& s = run.state();
      const Picture after = run.snapPicture("after");
      // A closed edge stops the player silently, unlike a solid tile, which beeps.
      EXPECT_FALSE(run.traced("beep"));
      if (kind == 1 || kind == 2) {
        const int x = kind == 1 ? e.wrapX : 9, y = kind == 1 ? e.wrapY : 10;
        // A name taken from an exit comes padded with blanks, so it is trimmed before comparing.
        // On a closed edge curMap was never replaced and compares as it stands.
        EXPECT_EQ(pc::trimRight(s.curMap), "second.map");
        EXPECT_EQ(pc::trimRight(s.prevMap), "start.map");
        EXPECT_EQ(s.player.playerX, x);
        EXPECT_EQ(s.player.playerY, y);
        expectSpriteOn(after, x, y, 3);
        // The old cell must show the second map's tile 3 without a sprite, which proves that the
        // whole map was redrawn and the player moved.
        expectBareCell(after, e.startX, e.startY, 3);
      } else {
        EXPECT_EQ(s.curMap, "start.map");
        EXPECT_EQ(s.player.playerX, e.startX);
        EXPECT_EQ(s.player.playerY, e.startY);
        expectSpriteOn(after, e.startX, e.startY, 1);
      }
    }
}

TEST(Edges, ArrivingOnAWarpSpotWarpsInTheSamePass) {
  FixtureGame game;
  startAt(game, 20, 6);
  formats::MapData start = floorMap(1, "town.mid");
  // The exit lands on (9, 10), the very cell that triggers the second map's warp point. No further
  // key is sent, so the third map appears only if warps are checked after the edge has been
  // crossed.
  start.mapExits(4) = exitTo(2, "second.map", 9, 10);
  writeMap(game, "start.map", start);
  formats::MapData second = floorMap(3, "town.mid");
  second.warpPoints(1) = warp("third.map", 9, 10, 2, 3);
  writeMap(game, "second.map", second);
  writeMap(game, "third.map", floorMap(4, "town.mid"));

  const VekRun run = game.run(NewGame + "key right\nsnap after\n");
  const EngineState& s = run.state();
  EXPECT_EQ(pc::trimRight(s.curMap), "third.map");
  EXPECT_EQ(pc::trimRight(s.prevMap), "second.map");
  expectSpriteOn(run.snapPicture("after"), 2, 3, 4);
}

// ---- warp points ----

TEST(WarpPoints, AChainGoesOnWithHigherNumbersOfTheNewMapAndLowerOnesInTheNextPass) {
  // The step right reaches (4, 4), where point 1 leads to (6, 6) on the second map. The search
  // continues with point 2 of that map and reaches (8, 8) on the third. That map's point 1 is
  // already behind the search and has to wait for the next pass.
  FixtureGame game;  // start (3, 4)
  formats::MapData start = floorMap(1, "town.mid");
  start.warpPoints(1) = warp("second.map", 4, 4, 6, 6);
  // Never taken: after the first warp the points are those of the map just entered.
  start.warpPoints(3) = warp("nowhere.map", 6, 6, 1, 1);
  writeMap(game, "start.map", start);
  formats::MapData second = floorMap(3, "town.mid");
  second.warpPoints(2) = warp("third.map", 6, 6, 8, 8);
  writeMap(game, "second.map", second);
  formats::MapData third = floorMap(4, "town.mid");
  third.warpPoints(1) = warp("fourth.map", 8, 8, 2, 2);
  writeMap(game, "third.map", third);
  writeMap(game, "fourth.map", floorMap(5, "town.mid"));

  // The wait sends no key but lets further passes run, which is what takes the warp left over from
  // the first one.
  const VekRun run = game.run(NewGame + "key right\nsnap chained\nwait 100\nsnap next\n");
  EXPECT_EQ(run.status, 124);
  // The pass of the key ends on the third map; the next pass takes its first warp point.
  expectSpriteOn(run.snapPicture("chained"), 8, 8, 4);
  expectSpriteOn(run.snapPicture("next"), 2, 2, 5);
  const EngineState& s = run.state();
  EXPECT_EQ(pc::trimRight(s.curMap), "fourth.map");
  EXPECT_EQ(pc::trimRight(s.prevMap), "third.map");
  EXPECT_EQ(s.player.playerX, 2);
  EXPECT_EQ(s.player.playerY, 2);
}

// ---- the map songs ----

TEST(MapSongs, NamesThatAgreeOnTwelveCharactersKeepTheSongOthersSwitchIt) {
  struct SongCase {
    const char* first;
    const char* second;
    bool switches;
  };
  // "townmusic.mid" and "townmusic.mix" differ in their 13th character alone, so they count as the
  // same song. "town.mid" and "town.mi" differ in the 8th, within the compared part, and the song
  // changes.
  const std::vector<SongCase> cases = {
      {"town.mid", "town.mid", false},
      {"townmusic.mid", "townmusic.mix", false},
      {"town.mid", "cave.mid", true},
      {"town.mid", "town.mi", true},
  };
  for (const SongCase& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    FixtureGame game;
    startAt(game, 20, 6);
    formats::MapData start = floorMap(1, c.first);
    start.mapExits(4) = exitTo(1, "second.map");
    writeMap(game, "start.map", start);
    writeMap(game, "second.map", floorMap(3, c.second));

    const VekRun run = game.run(NewGame + "key right\nsnap after\n");
    EXPECT_EQ(pc::trimRight(run.state().curMap), "second.map");
    const std::string first = std::string("song open ") + c.first;
    const std::string second = std::string("song open ") + c.second;
    const int opened = run.traceIndex(first);
    // The position is used as an index below, so the test must stop here if the song was never
    // opened.
    ASSERT_GE(opened, 0);
    // Finding the text at position 0 with rfind is a prefix test. It is needed because the load
    // and play lines carry more after the name.
    EXPECT_EQ(run.trace.at(size_t(opened) + 1).rfind("song load " + std::string(c.first), 0), 0u);
    EXPECT_EQ(run.trace.at(size_t(opened) + 2).rfind("song play " + std::string(c.first), 0), 0u);
    if (c.switches) {
      // A switch has a fixed order: stop, free the old song, then open, load and play the new one.
      // With the free at position f, the stop is at f - 1, the open at f + 1 and the play at f +
      // 3.
      const int freed = run.traceIndexWith(std::string("song free ") + c.first);
      ASSERT_GT(freed, opened);
      EXPECT_EQ(run.trace.at(size_t(freed) - 1), "song stop");
      EXPECT_EQ(run.trace.at(size_t(freed) + 1), second);
      EXPECT_EQ(run.trace.at(size_t(freed) + 3).rfind("song play " + std::string(c.second), 0), 0u);
    } else {
      EXPECT_EQ(run.tracedWith("song open ").size(), 4u);  // intro, title, menu and the map's
      EXPECT_TRUE(run.tracedWith(std::string("song free ") + c.first).empty());
    }
  }
}

TEST(MapSongs, SilentMapsGiveBackTheirHandlesToo) {
  FixtureGame game;  // start (3, 4); four maps in one pass through three warp points
  // The warp points are numbered 1, 2 and 3 from map to map, so the rising search takes them all
  // after a single key.
  formats::MapData start = floorMap(1, "");
  start.warpPoints(1) = warp("second.map", 4, 4, 5, 5);
  writeMap(game, "start.map", start);
  formats::MapData second = floorMap(3, "cave.mid");
  second.warpPoints(2) = warp("third.map", 5, 5, 6, 6);
  writeMap(game, "second.map", second);
  formats::MapData third = floorMap(4, "");
  third.warpPoints(3) = warp("fourth.map", 6, 6, 7, 7);
  writeMap(game, "third.map", third);
  writeMap(game, "fourth.map", floorMap(5, "town.mid"));

  const VekRun run = game.run(NewGame + "key right\n");
  EXPECT_EQ(pc::trimRight(run.state().curMap), "fourth.map");
  std::vector<std::string> songs;
  // Songs of the start-up come earlier in the trace. Counting begins after the menu's song is
  // freed, which leaves the songs of the maps.
  const int menuFreed = run.traceIndexWith("song free options.mid");
  ASSERT_GE(menuFreed, 0);
  for (size_t i = size_t(menuFreed) + 1; i < run.trace.size(); ++i) {
    const std::string& line = run.trace[i];
    // Restarts are skipped and the handle is cut off, so the order of calls and the names are what
    // counts. A line without a handle, such as "song stop", stays whole because find then returns
    // npos.
    if (line.rfind("song ", 0) == 0 && line.rfind("song restart", 0) != 0)
      songs.push_back(line.substr(0, line.find(" handle")));
  }
  // The first map is silent and loads nothing; every song loaded later goes before the next.
  const std::vector<std::string> expected = {
      "song open cave.mid", "song load cave.mid", "song play cave.mid", "song stop",
      "song free cave.mid", "song open ",         "song load ",         "song play ",
      "song stop",          "song free ",         "song open town.mid", "song load town.mid",
      "song play town.mid"};
  EXPECT_EQ(songs, expected);
}

// ---- the debug line ----

TEST(DebugLine, F3ShowsTheCellAndTheFreeMemoryOnRow25AndF3HidesIt) {
  struct Cell {
    int x, y;
    const char* shape;
  };
  for (const Cell& c : {Cell{3, 7, "X:  3 Y:  7  Free Ram: ~~~~~# bytes"},
                        Cell{12, 10, "X: 12 Y: 10  Free Ram: ~~~~~# bytes"}}) {
    SCOPED_TRACE(c.shape);
    FixtureGame game;
    startAt(game, c.x, c.y);
    writeMap(game, "start.map", floorMap(1, "town.mid"));
    const VekRun run = game.run(NewGame + "key f3\nsnap shown\nkey f3\nsnap hidden\n");
    // Snapshot rows count from 0, so index 24 is row 25.
    const std::string row25 = run.snapText("shown").at(24);
    EXPECT_TRUE(testsupport::hasShape(row25, c.shape)) << row25;
    const Picture shown = run.snapPicture("shown");
    const Picture hidden = run.snapPicture("hidden");
    int lit = 0;
    // Text rows are 8 pixels high, so row 25 covers pixels 192 to 199. The map's 12 rows of 16
    // pixels end at 191, so the line lies just below it and hiding it must leave plain colour 0.
    for (int y = 192; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        if (testing::sameColor(shown.at(x, y), pc::standardColor(15))) ++lit;
        ASSERT_TRUE(testing::sameColor(hidden.at(x, y), pc::standardColor(0))) << x << "," << y;
      }
    EXPECT_GT(lit, 0);
    // Nothing scrolled: the map's top row is still in place.
    expectBareCell(shown, 1, 1, 1);
    EXPECT_EQ(run.state().debugLine, No);
  }
}

TEST(DebugLine, StaysThroughMovesAndMapChanges) {
  FixtureGame game;
  // From column 19 the first step stays on the map at column 20, and the second crosses the edge
  // to (1, 6). One script thus covers a move and a map change.
  startAt(game, 19, 6);
  formats::MapData start = floorMap(1, "town.mid");
  start.mapExits(4) = exitTo(1, "second.map");
  writeMap(game, "start.map", start);
  writeMap(game, "second.map", floorMap(3, "town.mid"));
  const VekRun run = game.run(NewGame + "key f3\nkey right\nsnap moved\nkey right\nsnap changed\n");
  EXPECT_TRUE(testsupport::hasShape(run.snapText("moved").at(24),
                                    "X: 20 Y:  6  Free Ram: ~~~~~# bytes"));
  EXPECT_TRUE(testsupport::hasShape(run.snapText("changed").at(24),
                                    "X:  1 Y:  6  Free Ram: ~~~~~# bytes"));
  EXPECT_EQ(run.state().debugLine, Yes);
}

TEST(DebugLine, TheFreeFigureShrinksWithWhatTheMapHolds) {
  // Runs a game whose map holds the given event texts and returns the free figure on the debug
  // line as a number.
  const auto freeShown = [](const std::vector<std::string>& texts) {
    FixtureGame game;
    formats::MapData map = floorMap(1, "town.mid");
    for (size_t t = 0; t < texts.size(); ++t) map.eventTexts(int(t) + 1) = texts[t];
    writeMap(game, "start.map", map);
    const VekRun run = game.run(NewGame + "key f3\nsnap shown\n");
    const std::string row25 = run.snapText("shown").at(24);
    // Adding 4 skips "Ram:", and the 7 characters after it are a blank and the six places of the
    // figure. stol passes over the leading blanks.
    return std::stol(row25.substr(row25.find("Ram:") + 4, 7));
  };
  const long bare = freeShown({});
  // Five texts of 200 characters are 1000 characters more than the bare map holds, so the figure
  // must fall by at least 1000.
  const long full = freeShown(std::vector<std::string>(5, std::string(200, 'w')));
  EXPECT_GT(bare, 0);
  EXPECT_LE(bare, 999999);
  EXPECT_LE(full, bare - 1000);
}

// ---- the values of every pass ----

TEST(DerivedStats, FollowTheLevelAndTheGearEveryPass) {
  struct StatsCase {
    int level, weapon, shield, armor;
  };
  FixtureGame game;
  for (const StatsCase& c : {StatsCase{1, 0, 0, 0}, StatsCase{10, 5, 4, 3}, StatsCase{4, -2, 7, -9},
                             StatsCase{0, 1, 1, 1}}) {
    SCOPED_TRACE(c.level);
    VekRun run = game.engineOn("");
    EngineState& s = run.state();
    // Each table starts from a different base, so a value read from the wrong table shows up:
    // level 4 gives 104, 24, 34 and 44.
    for (int level = 1; level <= 10; ++level) {
      s.game.levelMaxHp(level) = int16_t(100 + level);
      s.game.levelStrength(level) = int16_t(20 + level);
      s.game.levelAgility(level) = int16_t(30 + level);
      s.game.levelVitality(level) = int16_t(40 + level);
    }
    PlayerState& p = s.player;
    p.playerLevel = int16_t(c.level);
    p.equippedWeapon.gearPower = int16_t(c.weapon);
    p.equippedShield.gearPower = int16_t(c.shield);
    p.equippedArmor.gearPower = int16_t(c.armor);
    // Current hit points are not derived. The 7 must survive the update even though the maximum
    // changes.
    p.playerHp = 7;
    updateDerivedStats(*run.vek);
    const int base = c.level == 0 ? 0 : 1;  // level 0 reads the tables' empty element
    EXPECT_EQ(p.playerMaxHp, base * (100 + c.level));
    EXPECT_EQ(p.playerStrength, base * (20 + c.level));
    EXPECT_EQ(p.playerAgility, base * (30 + c.level));
    EXPECT_EQ(p.playerVitality, base * (40 + c.level));
    // Attack is strength plus weapon, and defense is vitality plus shield and armor. For level 4
    // with gear -2, 7 and -9 that is 24 - 2 = 22 and 44 + 7 - 9 = 42, so negative gear lowers the
    // sum and is not cut at 0.
    EXPECT_EQ(p.playerAttack, base * (20 + c.level) + c.weapon);
    EXPECT_EQ(p.playerDefense, base * (40 + c.level) + c.shield + c.armor);
    EXPECT_EQ(p.playerHp, 7);
  }
}

TEST(DerivedStats, ALevelOutsideTheTableFailsWith9AndASumBeyond16BitsWith6) {
  FixtureGame game;
  const auto failure = [&game](int level, int weapon, int shield) {
    VekRun run = game.engineOn("");
    EngineState& s = run.state();
    // Values near the ends of the 16-bit range let a small gear power decide: 32000 + 767 = 32767
    // still fits and 768 more does not, while -32000 - 768 = -32768 fits and -769 does not.
    s.game.levelStrength(1) = 32000;
    s.game.levelVitality(1) = -32000;
    s.player.playerLevel = int16_t(level);
    s.player.equippedWeapon.gearPower = int16_t(weapon);
    s.player.equippedShield.gearPower = int16_t(shield);
    return testsupport::failureOf([&] { updateDerivedStats(*run.vek); });
  };
  // The tables run from level 0 to 10, so 11 and -1 are the nearest levels outside. A result of 0
  // below means that nothing failed.
  EXPECT_EQ(failure(11, 0, 0), 9);
  EXPECT_EQ(failure(-1, 0, 0), 9);
  EXPECT_EQ(failure(1, 767, 0), 0);
  EXPECT_EQ(failure(1, 768, 0), 6);
  EXPECT_EQ(failure(1, 0, -768), 0);
  EXPECT_EQ(failure(1, 0, -769), 6);
}

TEST(Gold, AboveNineHundredNinetyNineIsCutAtTheStartOfTheNextPass) {
  struct GoldCase {
    int given;
    bool anotherPass;
    int expected;
  };
  // The limit acts at the start of a pass, so 1500 stands until another pass begins. 999 itself is
  // kept, and a negative amount is not raised.
  for (const GoldCase& c : {GoldCase{1500, false, 1500}, GoldCase{1500, true, 999},
                            GoldCase{999, true, 999}, GoldCase{-1500, true, -1500}}) {
    SCOPED_TRACE(std::to_string(c.given) + (c.anotherPass ? " and a pass" : ""));
    FixtureGame game;  // start (3, 4)
    formats::MapData map = floorMap(1, "town.mid");
    map.eventTexts(1) = "Gold!";
    // The event sits on the start cell (3, 4), so the Enter keys can work it without a step. The
    // case's amount is the gold it gives.
    map.mapEvents(1) = formats::MapEvent{3, 4, 1, 1, int16_t(c.given), 0};
    writeMap(game, "start.map", map);
    const VekRun run =
        game.run(NewGame + "key enter\nkey enter\n" + (c.anotherPass ? "wait 50\n" : ""));
    EXPECT_EQ(run.state().player.playerGold, c.expected);
  }
}

// ---- entering a map ----

TEST(MapEntry, AGameLoadedDuringPlayIsEnteredAtTheNextPassWithTheSongRule) {
  // The starting map plays town.mid, so the first song must go on playing and the second must
  // replace it.
  for (const char* song : {"town.mid", "cave.mid"}) {
    SCOPED_TRACE(song);
    FixtureGame game;
    writeMap(game, "second.map", floorMap(3, song));
    std::vector<int> shown;
    const VekRun run = game.runRoutine(
        "drivers both\n",
        [&shown](Engine& vek) {
          EngineState& s = vek.state;
          // What the load dialog leaves: the saved map and cell, and the flag.
          s.curMap = "second.map";
          s.player.playerX = 7;
          s.player.playerY = 8;
          s.gameLoaded = Yes;
          runMapStep(vek);
          const pc::Display& d = vek.display();
          // These are the centres of cell (7, 8), where the loaded player stands, and of (3, 4),
          // where play began. The second must show the new map's tile, not a sprite left over.
          shown = {d.point(16 * 6 + 8, 16 * 7 + 8), d.point(16 * 2 + 8, 16 * 3 + 8)};
        },
        testing::startPlay);
    EXPECT_EQ(run.status, 0);
    const EngineState& s = run.state();
    EXPECT_EQ(s.gameLoaded, No);
    EXPECT_EQ(s.prevMapMusic, "town.mid");
    EXPECT_EQ(s.mapMusic, song);
    EXPECT_EQ(shown, (std::vector<int>{14, 3}));  // the sprite at (7, 8) on the second map
    const bool switched = std::string(song) != "town.mid";
    EXPECT_EQ(run.traceIndex("song open cave.mid") >= 0, switched);
    EXPECT_EQ(run.traceIndexWith("song free town.mid") >= 0, switched);
  }
}

TEST(MapEntry, TheMapIsReadUnderItsErrorContextAndItsSongNameKept) {
  FixtureGame game;
  // -1 is no context the test expects, so a routine that never ran could not pass by chance.
  int context = -1, contextDuringRead = -1;
  std::string music;
  game.runRoutine(
      "drivers none\n",
      [&](Engine& vek) {
        context = vek.state.errorContext;
        music = vek.state.mapMusic;
        // An exit or warp name is padded to 50 characters; the blanks are not part of the name.
        vek.state.curMap = formats::fixedWidth("nowhere.map", 50);
        // The missing file makes the load fail half way, which leaves the context as it was during
        // the read. After a load that succeeds it is back to 0, as the value taken at the start
        // shows.
        testsupport::failureOf([&] { loadMapFile(vek); });
        contextDuringRead = vek.state.errorContext;
        vek.state.curMap = formats::fixedWidth("second.map", 50);
        loadMapFile(vek);
        music += "," + vek.state.mapMusic;
      },
      testing::startPlay);
  EXPECT_EQ(context, 0);
  EXPECT_EQ(contextDuringRead, 84);
  EXPECT_EQ(music, "town.mid,cave.mid");
}

TEST(MapEntry, ABadMapFileEndsTheEngineOnItsScreen) {
  struct FileCase {
    const char* what;
    std::function<std::string(std::string)> change;  // of the file's bytes; empty result: none
    const char* screenLine;
    int row;
  };
  // The text to replace must occur in the file: if find returns npos, std::string::replace throws.
  const auto replace = [](std::string bytes, const std::string& from, const std::string& to) {
    return bytes.replace(bytes.find(from), from.size(), to);
  };
  // A file that cannot be opened is reported by the map's error context, 84, on row 2. Bad
  // contents are reported by their run-time error number on row 1.
  const std::vector<FileCase> cases = {
      {"missing", [](std::string) { return std::string(); },
       "Unexpected error #84", 2},
      {"magic in other case", [&](std::string b) { return replace(b, "VeKMaP", "VekMaP"); },
       "Run Time error: 85", 1},
      {"fewer than 80 fields", [](std::string b) { return firstLines(b, 60); },
       "Run Time error: 62", 1},
      {"short tile field", [](std::string b) { return b.substr(0, 20) + "\r\n"; },
       "Run Time error: 5", 1},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureGame game;
    const std::string bytes = c.change(game.read("start.map"));
    if (bytes.empty())
      game.remove("start.map");
    else
      game.write("start.map", bytes);
    // The Enter answers the error screen, after which the engine ends with status 1.
    const VekRun run = game.run(NewGame + "key enter\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.row(c.row), c.screenLine);
    // The marker temp.vsv must be gone even when the engine ends on an error.
    EXPECT_FALSE(game.exists("temp.vsv"));
  }
  // A NUL inside the magic is dropped like everywhere in the files.
  FixtureGame game;
  // The length 7 keeps the NUL inside the string. Without it the literal would end after "VeK".
  game.write("start.map", replace(game.read("start.map"), "VeKMaP", std::string("VeK\0MaP", 7)));
  const VekRun run = game.run(NewGame + "snap map\n");
  EXPECT_EQ(run.status, 124);
  expectSpriteOn(run.snapPicture("map"), 3, 4, 1);
}

TEST(MapEntry, ATileWithoutAnImageOrACellOffTheGridFailsAtTheEntry) {
  struct EntryCase {
    const char* what;
    int tile;        // at (10, 6) of the map entered
    bool viaEdge;    // entered from the first map by its right edge
    int destX, destY;
    int failure;
  };
  // Tile 0 fails with 5 and numbers that have no image with 9, on the first map and on one entered
  // later. The cells are each one step outside the 20 by 12 grid: column 21, row 0 and row 13.
  const std::vector<EntryCase> cases = {
      {"tile 0", 0, false, 0, 0, 5},         {"tile 11", 11, false, 0, 0, 9},
      {"tile 95", 95, false, 0, 0, 9},       {"tile 0 on the next map", 0, true, 5, 5, 5},
      {"tile 11 on the next map", 11, true, 5, 5, 9},
      {"a cell right of the grid", 1, true, 21, 5, 5},
      {"a cell above the grid", 1, true, 4, 0, 5},
      {"a cell below the grid", 1, true, 4, 13, 5},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureGame game;
    startAt(game, 20, 6);
    formats::MapData start = floorMap(1, "town.mid");
    formats::MapData next = floorMap(3, "town.mid");
    (c.viaEdge ? next : start).mapTiles(9, 5) = int16_t(c.tile);
    // The exit is written in every case but used just by those that press the right arrow. In the
    // others the first map already fails on entry.
    start.mapExits(4) = exitTo(2, "second.map", c.destX, c.destY);
    writeMap(game, "start.map", start);
    writeMap(game, "second.map", next);
    const VekRun run = game.run(NewGame + (c.viaEdge ? "key right\n" : "") + "key enter\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.row(1), "Run Time error: " + std::to_string(c.failure));
    EXPECT_FALSE(game.exists("temp.vsv"));
  }
}

}  // namespace
}  // namespace engine
