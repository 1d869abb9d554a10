// The engine's images: tiles, the player's sprite and its mask, the monster of a battle, and
// every failure of their files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/image_files.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

// A machine in the play mode with the fixture's tile list in the state.
VekRun playMode(const FixtureGame& game) {
  VekRun run = game.engineOn("drivers none\n");
  run.machine->setMode(pc::VideoMode::Ega16);
  // Filling the names in directly spares these tests loadTileList and its five-second pause.
  for (int t = 1; t <= 10; ++t) run.state().tileFiles(t) = game.tileNames(t);
  return run;
}

// Turns a pc::Failure into its number so that tables can list it beside the successes, which give
// 0. Any other exception passes through and fails the test.
int failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const pc::Failure& f) {
    return f.number;
  }
  return 0;
}

// Stops at the first pixel that is not 0. The assertion leaves only this helper, not the test that
// called it.
void expectBlankScreen(const pc::Display& d) {
  for (int y = 0; y < pc::Display::Height; ++y)
    for (int x = 0; x < pc::Display::Width; ++x) ASSERT_EQ(d.point(x, y), 0) << x << "," << y;
}

TEST(TileImages, AreBuiltFromTheTenFilesAndLeftInViewAlongTheTop) {
  FixtureGame game;
  VekRun run = playMode(game);
  prepareTileImages(*run.vek);
  const EngineState& s = run.state();
  const pc::Display& d = run.display();
  for (int t = 1; t <= 10; ++t) {
    EXPECT_EQ(s.tileSolid(t), t == 2 ? 1 : 0) << t;
    ASSERT_EQ(s.tileImages(t).width, 16);
    ASSERT_EQ(s.tileImages(t).height, 16);
    for (int y = 1; y <= 16; ++y)
      for (int x = 1; x <= 16; ++x) {
        const int color = testing::tileColor(t, x, y);
        ASSERT_EQ(s.tilePixels(t, x, y), color);
        // Tile coordinates start at 1 but the image is a zero-based run of rows: (1, 1) is element
        // 0 and (16, 16) is element 255.
        ASSERT_EQ(s.tileImages(t).pixels[(y - 1) * 16 + (x - 1)], color);
        ASSERT_EQ(d.point(16 * t + x, y), color) << t << ": " << x << "," << y;
      }
  }
  // Nothing else is on the screen: tile 1 starts at x = 17, tile 10 ends at x = 176.
  EXPECT_EQ(d.point(16, 1), 0);
  // These probes sit one pixel outside the strip on the right, above and below, where a drawing
  // shifted by one would show.
  EXPECT_EQ(d.point(177, 1), 0);
  EXPECT_EQ(d.point(17, 0), 0);
  EXPECT_EQ(d.point(17, 17), 0);
}

// The good file that the cases below spoil by offset: VEK and a NUL in bytes 0 to 3, the tag in 4
// to 7, the solid mark in 8, then 256 pixel bytes from 9 to 264, each holding its colour plus 160.
std::string tileFile(int t, bool solid) {
  return formats::tileImageBytes(testing::tileGrid(t), solid);
}

struct TileCase {
  const char* what;
  std::string bytes;  // tile 3's file
  int failure;        // 0: read
  int solid;
  // Kept apart from the shown pixel because the state stores the decoded number as it is, even
  // outside 0 to 15, while the screen shows 15 for such a value. Taking the low four bits instead
  // would show 8 for 40 and 12 for -116.
  int pixel11;        // tilePixels(3, 1, 1)
  int shown11;        // the pixel on the screen
};

TEST(TileImages, ReadTheirFileByTheEngineRules) {
  std::string flagOther = tileFile(3, false);
  flagOther[8] = 'X';
  std::string noNul = tileFile(3, true);
  // Everything after the NUL moves down one byte, and the flag and pixels must still be found.
  noNul.erase(3, 1);
  std::string capitals = tileFile(3, false);
  capitals.replace(4, 4, "TILE");
  // A hundred bytes leave 91 pixels after the nine-byte header, so the line runs out in the sixth
  // row.
  std::string shortLine = tileFile(3, false).substr(0, 100) + "\r\n";
  std::string odd = tileFile(3, false);
  odd[9] = static_cast<char>(200);  // pixel (1, 1): colour 40
  std::string comma = tileFile(3, false);
  comma[9] = ',';  // an ordinary character of a line: colour 44 - 160
  std::string extra = tileFile(3, true);
  // Offset 265 is just past the last pixel and still before the line end, so the extra text
  // belongs to the same line.
  extra.insert(265, "trailing bytes");
  const std::vector<TileCase> cases = {
      {"as written", tileFile(3, false), 0, 0, 15, 15},
      {"solid", tileFile(3, true), 0, 1, 15, 15},
      {"a flag that is neither mark", flagOther, 0, 0, 15, 15},
      {"a magic without its NUL", noNul, 0, 1, 15, 15},
      {"bytes after the last pixel", extra, 0, 1, 15, 15},
      {"a pixel byte above the colours", odd, 0, 0, 40, 15},
      {"a pixel byte below the colours", comma, 0, 0, 44 - 160, 15},
      {"the tag in capitals", capitals, 81, 0, 0, 0},
      {"a line that ends before the last pixel", shortLine, 5, 0, 0, 0},
      {"an empty file", "", 62, 0, 0, 0},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh game for each case keeps one spoiled file from reaching the next.
    FixtureGame game;
    game.write(game.tileNames(3), c.bytes);
    VekRun run = playMode(game);
    EXPECT_EQ(failureOf([&] { prepareTileImages(*run.vek); }), c.failure);
    if (c.failure != 0) {
      EXPECT_EQ(run.state().errorContext, 0);
      // After a failure tile 3 was not completed, so there is nothing further to compare.
      continue;
    }
    EXPECT_EQ(run.state().tileSolid(3), c.solid);
    EXPECT_EQ(run.state().tilePixels(3, 1, 1), c.pixel11);
    EXPECT_EQ(run.display().point(16 * 3 + 1, 1), c.shown11);
    // The neighbour of the altered pixel must still have the tile's own colour, which shows that
    // the pixels were not read one place off.
    EXPECT_EQ(run.state().tilePixels(3, 2, 1), 3);
  }
}

TEST(TileImages, AMissingTileFileFailsWith53OutsideAnyContext) {
  FixtureGame game;
  game.remove(game.tileNames(7));
  VekRun run = playMode(game);
  EXPECT_EQ(failureOf([&] { prepareTileImages(*run.vek); }), 53);
  // With no context set, the number 53 is not tied to a tile or list screen; in the whole engine
  // it ends as a plain "Run Time error: 53".
  EXPECT_EQ(run.state().errorContext, 0);
}

// ---- the player's sprite ----

TEST(PlayerSprite, BuildsTheImageAndTheMaskAndClearsTheScreen) {
  FixtureGame game;
  VekRun run = playMode(game);
  preparePlayerSprite(*run.vek);
  const EngineState& s = run.state();
  const formats::ImageGrid sprite = testing::spriteGrid();
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x) {
      const int color = sprite(x, y);
      const size_t i = static_cast<size_t>((y - 1) * 16 + (x - 1));
      ASSERT_EQ(s.playerSpritePixels(1, x, y), color);
      // Plane 1 holds the sprite and plane 2 its mask. See-through pixels are 255 in the mask's
      // numbers, which the screen, and so the captured mask image, turns into 15.
      ASSERT_EQ(s.playerSpritePixels(2, x, y), color == 0 ? 255 : color);
      ASSERT_EQ(s.playerImage.pixels[i], color);
      ASSERT_EQ(s.playerMask.pixels[i], color == 0 ? 15 : color);
    }
  EXPECT_EQ(s.errorContext, 0);
  // Unlike the tiles, which stay in view, the sprite and mask must be wiped once they are
  // captured.
  expectBlankScreen(run.display());
}

TEST(PlayerSprite, IsDrawnByTheMaskWithAndThenTheImageWithOr) {
  FixtureGame game;
  formats::ImageGrid sprite = testing::spriteGrid();
  sprite(1, 1) = 15;  // white stays white, not see-through
  sprite(2, 1) = 1;
  game.write("ego.vsp", formats::spriteImageBytes(sprite));
  VekRun run = playMode(game);
  preparePlayerSprite(*run.vek);
  pc::Display& d = run.machine->display();
  d.fillBox(0, 0, 319, 199, 6);
  // Where the sprite has colour c, And with c followed by Or with c always leaves c: over
  // background 6, colour 1 gives 0 and then 1. Where it is see-through, 6 And 15 stays 6 and Or 0
  // changes nothing.
  d.put(32, 48, run.state().playerMask, pc::PutMode::And);
  d.put(32, 48, run.state().playerImage, pc::PutMode::Or);
  // Sprite pixel (1, 1) lands on the put position (32, 48), hence the offsets 31 and 47.
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x)
      ASSERT_EQ(d.point(31 + x, 47 + y), sprite(x, y) == 0 ? 6 : sprite(x, y)) << x << "," << y;
}

TEST(PlayerSprite, OfColourZeroOnlyDrawsNothing) {
  FixtureGame game;
  game.write("ego.vsp", formats::spriteImageBytes(formats::ImageGrid(16, 16)));
  VekRun run = playMode(game);
  preparePlayerSprite(*run.vek);
  pc::Display& d = run.machine->display();
  d.fillBox(0, 0, 319, 199, 9);
  // Here the mask is 15 throughout and the image 0 throughout, so 9 And 15 Or 0 is 9 everywhere.
  d.put(0, 0, run.state().playerMask, pc::PutMode::And);
  d.put(0, 0, run.state().playerImage, pc::PutMode::Or);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(d.point(x, y), 9);
}

struct SpriteCase {
  const char* what;
  std::function<void(FixtureGame&)> spoil;
  int failure;
  // The sprite's context must outlast the failure, because the error screen depends on it: 53
  // under this context ends as #82, whereas a missing tile, which has none, ends as run-time error
  // 53.
  int16_t contextAtFailure;
};

TEST(PlayerSprite, FailsByItsFileWithTheSpriteContextInPlace) {
  // The cases refer to this string and copy it before changing it, so it must outlive them and
  // stay intact.
  const std::string good = formats::spriteImageBytes(testing::spriteGrid());
  const std::vector<SpriteCase> cases = {
      {"missing", [](FixtureGame& g) { g.remove("ego.vsp"); }, 53, context::PlayerSprite},
      {"another kind of image",
       [](FixtureGame& g) { g.write("ego.vsp", formats::tileImageBytes(testing::tileGrid(1), 0)); },
       83, context::PlayerSprite},
      {"the tag in other letters",
       [&](FixtureGame& g) { g.write("ego.vsp", std::string(good).replace(4, 6, "SPRITE")); }, 83,
       context::PlayerSprite},
      {"empty", [](FixtureGame& g) { g.write("ego.vsp", ""); }, 62, context::PlayerSprite},
      // A comma ends the field before the last pixel.
      {"a comma among the pixels",
       [&](FixtureGame& g) { g.write("ego.vsp", std::string(good).replace(100, 1, ",")); }, 5,
       context::PlayerSprite},
  };
  for (const SpriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureGame game;
    // The file has to be spoiled before preparePlayerSprite opens it; playMode itself reads no
    // sprite.
    c.spoil(game);
    VekRun run = playMode(game);
    EXPECT_EQ(failureOf([&] { preparePlayerSprite(*run.vek); }), c.failure);
    EXPECT_EQ(run.state().errorContext, c.contextAtFailure);
  }
}

TEST(PlayerSprite, AcceptsAMagicWithoutItsNulAndIgnoresWhatFollowsThePixels) {
  FixtureGame game;
  std::string bytes = formats::spriteImageBytes(testing::spriteGrid());
  bytes.erase(3, 1);
  // The sprite's header is ten bytes, nine without the NUL, so its 256 pixels now end at 264 and
  // the insertion follows them directly. Here a comma does end the field, but by then the pixels
  // are complete.
  bytes.insert(265, ",more\r\nanother line");
  game.write("ego.vsp", bytes);
  VekRun run = playMode(game);
  preparePlayerSprite(*run.vek);
  // The eye would be somewhere else if the missing NUL had shifted the pixels, and (16, 16) is the
  // last one before the added text.
  EXPECT_EQ(run.state().playerSpritePixels(1, 7, 7), 15);
  EXPECT_EQ(run.state().playerSpritePixels(1, 16, 16), 0);
}

// ---- the monster of a battle ----

TEST(MonsterImage, IsDrawnAtTheTopLeftAndCaptured) {
  FixtureGame game;
  VekRun run = playMode(game);
  run.machine->display().fillBox(0, 0, 319, 199, 4);  // whatever was there is cleared first
  // The state keeps the name padded with blanks to 25 characters, so the loader has to open the
  // file from the padded form.
  run.state().foe.foeImageFile = formats::fixedWidth("foe3.vmi", 25);
  loadMonsterImage(*run.vek);
  const pc::Display& d = run.display();
  const formats::ImageGrid monster = testing::monsterGrid(3);
  for (int y = 1; y <= 48; ++y)
    for (int x = 1; x <= 38; ++x) {
      ASSERT_EQ(d.point(x, y), monster(x, y)) << x << "," << y;
      // Rows are 38 pixels wide here: (1, 2) is element 38, and (38, 48) is the last, 1823.
      ASSERT_EQ(run.state().foeImage.pixels[static_cast<size_t>((y - 1) * 38 + (x - 1))],
                monster(x, y));
    }
  EXPECT_EQ(run.state().foeImage.width, 38);
  EXPECT_EQ(run.state().foeImage.height, 48);
  // Just outside the picture the earlier fill of 4 must be gone, which shows that the screen was
  // cleared and not merely drawn over.
  EXPECT_EQ(d.point(0, 0), 0);
  EXPECT_EQ(d.point(39, 1), 0);
  EXPECT_EQ(d.point(1, 49), 0);
}

TEST(MonsterImage, FailsWith87ForAWrongMagicAnd53ForAMissingFile) {
  FixtureGame game;
  // A well-formed sprite file, so that only the kind of image is wrong.
  game.write("foe3.vmi", formats::spriteImageBytes(testing::spriteGrid()));
  VekRun run = playMode(game);
  run.state().errorContext = context::PlayerSprite;  // whatever it holds, a bad magic is #87
  run.state().foe.foeImageFile = formats::fixedWidth("foe3.vmi", 25);
  EXPECT_EQ(failureOf([&] { loadMonsterImage(*run.vek); }), 87);
  // Cleared because the first half left a context behind, and the last check expects the loader to
  // set none for a missing file.
  run.state().errorContext = context::None;
  run.state().foe.foeImageFile = formats::fixedWidth("nosuch.vmi", 25);
  EXPECT_EQ(failureOf([&] { loadMonsterImage(*run.vek); }), 53);
  EXPECT_EQ(run.state().errorContext, 0);
}

TEST(MonsterImage, ABadMagicEndsOnScreen87WhateverTheContext) {
  FixtureGame game;
  // The length 10 keeps the NUL inside the magic. The 1824 bytes are a full 38 by 48 picture of
  // colour 3 (163 - 160), so nothing but the letter case of the tag can be at fault.
  game.write("foe5.vmi", std::string("VEK\0MoNgFx", 10) + std::string(1824, '\xA3') + "\r\n");
  const VekRun run = game.runRoutine("key enter\n", [](Engine& vek) {
    vek.machine.setMode(pc::VideoMode::Ega16);
    // A context that belongs to another file, to show that it does not change the screen chosen
    // for 87.
    vek.state.errorContext = context::MapFile;
    vek.state.foe.foeImageFile = formats::fixedWidth("foe5.vmi", 25);
    try {
      loadMonsterImage(vek);
    } catch (const pc::Failure& f) {
      // The failure is caught and handed on here so that its screen is drawn inside the program
      // frame, whose way out then gives the status 1.
      handleEngineError(vek, f.number);
    }
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.row(2), "Unexpected error #87");
  EXPECT_EQ(run.row(5), "Invalid Monster Image File");
}

// ---- through the whole engine: the images are built after the title screen ----

struct WholeEngineCase {
  const char* what;
  std::function<void(FixtureGame&)> spoil;
  // Numbered screens have their text on row 2, the generic run-time error on row 1.
  int row;
  const char* text;
};

TEST(ImagesInTheEngine, EveryFailureEndsOnItsScreen) {
  const std::vector<WholeEngineCase> cases = {
      {"missing sprite", [](FixtureGame& g) { g.remove("ego.vsp"); }, 2,
       "Unexpected error #82"},
      {"bad sprite", [](FixtureGame& g) { g.write("ego.vsp", "VEK\0sprite\r\n"); }, 2,
       "Unexpected error #83"},
      {"bad tile", [](FixtureGame& g) { g.write("tile4.vtl", g.read("ego.vsp")); }, 2,
       "Unexpected error #81"},
      // A missing tile is no missing tile list.
      {"missing tile", [](FixtureGame& g) { g.remove("tile9.vtl"); }, 1, "Run Time error: 53"},
      {"empty tile", [](FixtureGame& g) { g.write("tile1.vtl", ""); }, 1, "Run Time error: 62"},
      {"short sprite", [](FixtureGame& g) { g.write("ego.vsp", g.read("ego.vsp").substr(0, 50)); },
       1, "Run Time error: 5"},
  };
  for (const WholeEngineCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureGame game;
    c.spoil(game);
    // The same keys serve every case, since each fault comes to light only when the images are
    // built, after the title screen.
    const VekRun run = game.run("drivers none\nkey c\nkey x\nkey enter\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.row(c.row), c.text);
    // The marker file must be cleaned up even when the engine fails this late.
    EXPECT_FALSE(game.exists("temp.vsv"));
    EXPECT_TRUE(run.traced("mode ega"));  // the title screen came first
  }
}

}  // namespace
}  // namespace engine
