// The intro: the 256-colour picture, the 16-colour fallback with its circles, points and version
// line, and the unsupported-video end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "pc/music.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::introPictureBytes;
using testing::introPictureValue;
using testing::introPictureValues;
using testing::VekRun;

// The picture file holds 275 columns by 156 rows, 42,900 values, row after row. Value (1, 1) lands
// on pixel (21, 21) and value (275, 156) on (295, 176), so screen and picture positions differ by
// 20 both ways.
TEST(VgaIntro, DrawsThePictureAtColumns21To295AndRows21To176) {
  FixtureGame game;
  VekRun run = game.engineOn("drivers both\n");
  showIntroPicture(*run.vek);
  const pc::Display& d = run.display();
  EXPECT_EQ(d.mode(), pc::VideoMode::Vga256);
  for (int y = 0; y < pc::Display::Height; ++y)
    for (int x = 0; x < pc::Display::Width; ++x) {
      // The loop visits the whole screen, not just the picture, so a row or column drawn too far
      // shows up as a pixel that should still be 0.
      const bool inPicture = x >= 21 && x <= 295 && y >= 21 && y <= 176;
      ASSERT_EQ(d.point(x, y), inPicture ? introPictureValue(x - 20, y - 20) : 0)
          << x << "," << y;
    }
  // The 256-colour path leaves no error context behind, unlike the 16-colour path, which leaves
  // context::Video set for the loaders that follow.
  EXPECT_EQ(run.state().errorContext, 0);
  EXPECT_EQ(run.state().videoFallback, 2);
  EXPECT_TRUE(game.exists("temp.vsv"));
  // The intro song plays on after the picture.
  EXPECT_EQ(run.machine->music().isMusicDone(), 0);
}

TEST(VgaIntro, TakesTheLow8BitsAndIgnoresEverythingAfterThePicture) {
  FixtureGame game;
  std::vector<int> values = introPictureValues();
  // A pixel keeps the value modulo 256: -1 gives 255, 256 gives 0, 300 gives 44 and -255 gives 1.
  // Index 275 is the first value of the second row, and 42899 is the last of the picture, where
  // -32768 gives 0.
  values[0] = -1;
  values[1] = 256;
  values[2] = 300;
  values[3] = -255;
  values[275] = 32767;
  values[42899] = -32768;
  // What follows the 42,900th value would fail if it were read.
  game.write("vekbios.vbf", introPictureBytes(values) + "99999,abc,\"\r\n");
  VekRun run = game.engineOn("drivers none\n");
  showIntroPicture(*run.vek);
  const pc::Display& d = run.display();
  EXPECT_EQ(d.point(21, 21), 255);
  EXPECT_EQ(d.point(22, 21), 0);
  EXPECT_EQ(d.point(23, 21), 44);
  EXPECT_EQ(d.point(24, 21), 1);
  EXPECT_EQ(d.point(21, 22), 255);
  EXPECT_EQ(d.point(295, 176), 0);
  EXPECT_EQ(run.state().videoFallback, 2);
}

TEST(VgaIntro, ReadsNumbersSeparatedByBlanksCommasAndLineEnds) {
  FixtureGame game;
  std::string text;
  const std::vector<int> values = introPictureValues();
  // The separators take turns by index, so a blank, a comma and a line end each stand alone
  // between two numbers. One value skipped or split would shift the rest, which the check of the
  // last pixel catches.
  for (size_t i = 0; i < values.size(); ++i)
    text += std::to_string(values[i]) + (i % 3 == 0 ? " " : i % 3 == 1 ? "," : "\r\n");
  game.write("vekbios.vbf", text);
  VekRun run = game.engineOn("drivers none\n");
  showIntroPicture(*run.vek);
  EXPECT_EQ(run.display().point(21, 21), introPictureValue(1, 1));
  EXPECT_EQ(run.display().point(295, 176), introPictureValue(275, 156));
}

TEST(VgaIntro, TheWholeEngineShowsThePictureUnderTheLoadingLine) {
  FixtureGame game;
  game.remove("tile.lst");  // the run ends after the first pause, in which the snapshot is taken
  const VekRun run = game.run("drivers none\nkey c\nsnapat 20 intro\nkey enter\n");
  ASSERT_EQ(run.status, 1);
  const testing::Picture shot = run.snapPicture("intro");
  // The corners, edge middles and a point inside stand for the whole picture. Here the snapshot
  // holds colours instead of palette numbers, so the expected value goes through the default
  // palette.
  for (int y : {21, 100, 176})
    for (int x : {21, 150, 295})
      EXPECT_TRUE(testing::sameColor(shot.at(x, y),
                                     pc::defaultVgaColor(introPictureValue(x - 20, y - 20))))
          << x << "," << y;
  EXPECT_TRUE(testing::sameColor(shot.at(20, 100), pc::Rgb{0, 0, 0}));
  EXPECT_TRUE(testing::sameColor(shot.at(296, 100), pc::Rgb{0, 0, 0}));
  // Rows of snapText count from 0, while run.row() and run.color() count from 1.
  EXPECT_EQ(run.snapText("intro")[0], "LOADING GAME.VEK");
}

struct IntroFailure {
  const char* what;
  std::string vekbios;  // "" removes the file
  std::string firstRow;
};

TEST(VgaIntro, APictureFileThatCannotBeReadEndsOnTheGenericScreen) {
  std::vector<int> tooFew = introPictureValues();
  tooFew.pop_back();
  std::vector<int> tooLarge = introPictureValues();
  // A value must fit a signed 16-bit number before its low 8 bits are taken: 40000 is past 32767
  // and fails with 6, although 32767 itself is accepted.
  tooLarge[500] = 40000;
  const std::vector<IntroFailure> cases = {
      {"missing", "", "Run Time error: 53"},
      {"42,899 values", introPictureBytes(tooFew), "Run Time error: 62"},
      {"a value beyond 16 bits", introPictureBytes(tooLarge), "Run Time error: 6"},
      {"empty", "\r\n", "Run Time error: 62"},
  };
  for (const IntroFailure& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureGame game;
    if (c.vekbios.empty())
      game.remove("vekbios.vbf");
    else
      game.write("vekbios.vbf", c.vekbios);
    // The failure is tested through the whole engine, because the error screen and the exit status
    // come from the code around showIntroPicture.
    const VekRun run = game.run("drivers both\nkey enter\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.row(1), c.firstRow);
    // A picture that succeeds leaves temp.vsv in place, so its absence here shows that the failed
    // run did not leave one.
    EXPECT_FALSE(game.exists("temp.vsv"));
    // Nothing was retried: one switch to the 256-colour mode.
    EXPECT_EQ(run.tracedWith("mode vga").size(), 1u);
    EXPECT_FALSE(run.traced("mode ega"));
  }
}

// ---- the 16-colour intro ----

void expectCircles(const pc::Display& d) {
  // Round on a 4:3 screen: 48 pixels across, 40 up and down.
  EXPECT_EQ(d.point(85, 141), 13);
  // The fill reaches 47 pixels from the centre, the outline is pixel 48, and pixel 49 is still
  // background. Upwards the same three steps come at 39, 40 and 41, since a pixel of a 320 by 200
  // picture on a 4:3 screen is 1.2 times as high as wide: 48 / 1.2 = 40.
  EXPECT_EQ(d.point(85 + 47, 141), 13);
  EXPECT_EQ(d.point(85 + 48, 141), 5);
  EXPECT_EQ(d.point(85 - 48, 141), 5);
  EXPECT_EQ(d.point(85 + 49, 141), 0);
  EXPECT_EQ(d.point(85, 141 - 40), 5);
  EXPECT_EQ(d.point(85, 141 - 41), 0);
  EXPECT_EQ(d.point(85, 141 - 39), 13);
  EXPECT_EQ(d.point(243, 51), 10);
  // The small circle follows the same rule: 23 across, and 23 / 1.2 = 19 up and down after
  // rounding.
  EXPECT_EQ(d.point(243 + 23, 51), 2);
  EXPECT_EQ(d.point(243 + 24, 51), 0);
  EXPECT_EQ(d.point(243, 51 + 19), 2);
  EXPECT_EQ(d.point(243, 51 + 20), 0);
}

void expectVersionLine(const VekRun& run) {
  EXPECT_EQ(run.display().rowText(4).substr(12, 15), "VEK Version 1.0");
  // run.row() keeps the leading blanks but drops the trailing ones, which is why a row without
  // text compares equal to an empty string elsewhere in these tests.
  EXPECT_EQ(run.row(4), std::string(12, ' ') + "VEK Version 1.0");
  for (int c = 13; c <= 27; ++c) EXPECT_EQ(run.color(4, c), 11) << c;
}

TEST(EgaIntro, DrawsCirclesPointsAndTheVersionLineAndKeepsTheVideoContext) {
  FixtureGame game;
  // Three pairs lie on the screen. The other three miss it by column 400, column -1 and row 200,
  // the first row below the screen.
  game.write("egabios.vbf", "10,10\r\n300,190\r\n160,100\r\n400,10\r\n-1,5\r\n5,200\r\n");
  VekRun run = game.engineOn("video ega\ndrivers both\n");
  showIntroPicture(*run.vek);
  const pc::Display& d = run.display();
  EXPECT_EQ(d.mode(), pc::VideoMode::Ega16);
  expectCircles(d);
  EXPECT_EQ(d.point(10, 10), 15);
  EXPECT_EQ(d.point(300, 190), 15);
  EXPECT_EQ(d.point(160, 100), 15);
  int white = 0;
  for (int y = 0; y < pc::Display::Height; ++y) {
    // Pixel row y belongs to text row y / 8 + 1, and rows with text are left out so that glyphs
    // cannot disturb the count. The three points fall in text rows 2, 13 and 24, which hold no
    // text.
    if (!run.row(y / 8 + 1).empty()) continue;
    for (int x = 0; x < pc::Display::Width; ++x) white += d.point(x, y) == 15;
  }
  EXPECT_EQ(white, 3);  // the points off the screen are passed over
  expectVersionLine(run);
  // The loaders of the game data come next and find the intro's note still in place.
  EXPECT_EQ(run.state().errorContext, context::Video);
  // The state records the mode that was reached: 2 for 256 colours, 1 for 16 colours and 3 when
  // neither is available.
  EXPECT_EQ(run.state().videoFallback, 1);
  EXPECT_EQ(run.machine->music().isMusicDone(), 0);
}

TEST(EgaIntro, APointsFileWithoutValuesDrawsNoPoint) {
  FixtureGame game;
  // An empty points file is a valid intro without points, while a picture file without values
  // fails with 62.
  game.write("egabios.vbf", "");
  VekRun run = game.engineOn("video ega\ndrivers none\n");
  showIntroPicture(*run.vek);
  expectCircles(run.display());
  expectVersionLine(run);
  for (int y = 0; y < pc::Display::Height; ++y) {
    if (!run.row(y / 8 + 1).empty()) continue;  // the version line's glyphs are white too
    for (int x = 0; x < pc::Display::Width; ++x)
      ASSERT_NE(run.display().point(x, y), 15) << x << "," << y;
  }
}

TEST(EgaIntro, ABlankAloneDoesNotSeparateTwoCountedValues) {
  FixtureGame game;
  // Counted as two text fields, "1 2" and "3 4": one pair, which the numbers read as (1, 2).
  game.write("egabios.vbf", "1 2,3 4\r\n");
  VekRun run = game.engineOn("video ega\ndrivers none\n");
  showIntroPicture(*run.vek);
  // Had the blank counted as a separator, there would be four values and a second point at (3, 4).
  EXPECT_EQ(run.display().point(1, 2), 15);
  EXPECT_NE(run.display().point(3, 4), 15);
}

TEST(EgaIntro, AnOddNumberOfValuesFailsWith62AfterTheCircles) {
  FixtureGame game;
  // Three values make one pair and a 20 without a partner, so the read of the second pair runs out
  // of input.
  game.write("egabios.vbf", "10,10\r\n20\r\n");
  VekRun run = game.engineOn("video ega\ndrivers none\n");
  try {
    showIntroPicture(*run.vek);
    FAIL() << "no failure";
  } catch (const pc::Failure& f) {
    EXPECT_EQ(f.number, 62);
  }
  // The display is still readable after the failure and shows how far the intro came: the circles
  // come before the points, the version line after them.
  expectCircles(run.display());
  EXPECT_EQ(run.row(4), "");
}

TEST(EgaIntro, TheWholeEngineEndsOnTheGenericScreenForAnOddCount) {
  FixtureGame game;
  game.write("egabios.vbf", "10,10,20\r\n");
  const VekRun run = game.run("video ega\ndrivers none\nkey c\nkey enter\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.row(1), "Run Time error: 62");
  // The 256-colour mode is tried first, and the 16-colour mode follows its refusal.
  EXPECT_TRUE(run.traced("mode refused vga"));
  EXPECT_TRUE(run.traced("mode ega"));
  EXPECT_FALSE(game.exists("temp.vsv"));
}

TEST(EgaIntro, TheLoaderOfTheGameDataTakesOverTheContext) {
  FixtureGame game;
  game.remove("game.vek");
  const VekRun run = game.run("video ega\ndrivers none\nkey c\nkey enter\n");
  EXPECT_EQ(run.status, 1);
  // A missing game.vek is reported on row 2 in the loader's own form. The intro's context would
  // otherwise have decided the screen.
  EXPECT_EQ(run.row(2), "Unexpected error #78");
}

TEST(UnsupportedVideo, ShowsError89AndNothingOfTheIntro) {
  FixtureGame game;
  const VekRun run = game.run("video none\ndrivers both\nkey x\nkey enter\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.row(1), "Error: 89");
  EXPECT_EQ(run.row(2), "Unsupported Video");
  EXPECT_EQ(run.state().videoFallback, 3);
  EXPECT_TRUE(run.traced("mode refused vga"));
  EXPECT_TRUE(run.traced("mode refused ega"));
  EXPECT_TRUE(run.tracedWith("song").empty());
  EXPECT_FALSE(game.exists("temp.vsv"));
  // An absent file alone does not show that the clean-up was reached; the trace of the deletion
  // does.
  EXPECT_TRUE(run.traced("delete temp.vsv"));
}

TEST(PokePixel13, WritesTheLow8BitsAtItsOffsetAndRefusesOffsetsOutsideTheSegment) {
  FixtureGame game;
  VekRun run = game.engineOn("");
  run.machine->setMode(pc::VideoMode::Vga256);
  // 511 is 255 after the cut to 8 bits. The offset is y * 320 + x, here 63999, the last pixel on
  // the screen.
  pokePixel13(*run.vek, 319, 199, 511);
  EXPECT_EQ(run.display().point(319, 199), 255);
  pokePixel13(*run.vek, 320, 0, 7);  // the offset of the next row's first pixel
  EXPECT_EQ(run.display().point(0, 1), 7);
  pokePixel13(*run.vek, 65535, 0, 3);  // the unseen end of the segment
  // The bounds apply to the offset, not to x and y apart: (0, 205) gives 65600, past the last
  // offset 65535, and (0, -1) gives -320.
  for (const auto& xy : std::vector<std::pair<long, long>>{{0, 205}, {-1, 0}, {65536, 0}, {0, -1}}) {
    try {
      pokePixel13(*run.vek, xy.first, xy.second, 1);
      ADD_FAILURE() << xy.first << "," << xy.second;
    } catch (const pc::Failure& f) {
      EXPECT_EQ(f.number, 5);
    }
  }
}

}  // namespace
}  // namespace engine
