/*
 * Checks the files for tiles, sprites and monster images against one set of rules, with kinds()
 * supplying the bytes, sizes and functions that differ. Most inputs are read twice: by the kind's
 * own reader, which fails on a wrong magic, and by readAnyImage, which finds the kind from the
 * magic and answers None when it knows none. A read consumes its TextReader, so each gets a new
 * one. A pixel is one byte, its colour plus 160.
 */
#include "formats/image_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace formats {
namespace {

using testsupport::failureOf;

using namespace std::string_literals;

// The colour moves by 3 from column to column and by 5 from row to row, modulo 16, so shifted
// pixels or swapped axes show; (1, 1) has colour 8. All values stay within the 0 to 15 that the
// writers accept.
ImageGrid pattern(int width, int height) {
  ImageGrid grid(width, height);
  for (int y = 1; y <= height; ++y)
    for (int x = 1; x <= width; ++x) grid(x, y) = static_cast<int16_t>((3 * x + 5 * y) % 16);
  return grid;
}

// Builds the pixels without the writers, row by row from the top, so that their output is compared
// with something independent.
std::string pixelBytes(const ImageGrid& grid) {
  std::string out;
  for (int y = 1; y <= grid.height; ++y)
    for (int x = 1; x <= grid.width; ++x) out += static_cast<char>(grid(x, y) + 160);
  return out;
}

// The three kinds, so that each rule is checked for every kind.
struct Kind {
  const char* name;
  std::string magicBytes;
  std::string extra;  // what stands between the magic and the pixels
  int width, height;
  // The length of the whole file, line end included.
  size_t size;
  int magicFailure;
  ImageKind kind;
  std::function<ImageGrid(TextReader&)> read;
  std::function<std::string(const ImageGrid&)> write;
};

std::vector<Kind> kinds() {
  // The sizes are magic, mark, pixels and line end: 8 + 1 + 256 + 2 = 267 for the tile, 10 + 256 +
  // 2 = 268 for the sprite and 10 + 1824 + 2 = 1836 for the monster. The tile's extra byte is the
  // solid mark, which matches the true handed to its writer.
  return {
      {"tile", "VEK\0TiLe"s, "\xdb", 16, 16, 267, 81, ImageKind::Tile,
       [](TextReader& in) { return readTileImage(in).pixels; },
       [](const ImageGrid& g) { return tileImageBytes(g, true); }},
      {"sprite", "VEK\0SpRiTe"s, "", 16, 16, 268, 83, ImageKind::Sprite,
       [](TextReader& in) { return readSpriteImage(in); },
       [](const ImageGrid& g) { return spriteImageBytes(g); }},
      {"monster", "VEK\0MoNGfX"s, "", 38, 48, 1836, 87, ImageKind::MonsterImage,
       [](TextReader& in) { return readMonsterImage(in); },
       [](const ImageGrid& g) { return monsterImageBytes(g); }},
  };
}

TEST(ImageFiles, WritesTheExactBytes) {
  for (const Kind& k : kinds()) {
    const ImageGrid grid = pattern(k.width, k.height);
    const std::string bytes = k.write(grid);
    EXPECT_EQ(bytes.size(), k.size) << k.name;
    EXPECT_EQ(bytes, k.magicBytes + k.extra + pixelBytes(grid) + "\r\n") << k.name;
  }
  const std::string walkable = tileImageBytes(pattern(16, 16), false);
  // The mark follows the 8 bytes of the magic.
  EXPECT_EQ(static_cast<unsigned char>(walkable[8]), WalkableTileMark);
}

TEST(ImageFiles, RoundTripThroughTheEngineAndTheViewer) {
  for (const Kind& k : kinds()) {
    const ImageGrid grid = pattern(k.width, k.height);
    const std::string bytes = k.write(grid);
    TextReader engine(bytes);
    EXPECT_EQ(k.read(engine), grid) << k.name;
    TextReader viewer(bytes);
    const ViewedImage seen = readAnyImage(viewer);
    EXPECT_EQ(seen.kind, k.kind) << k.name;
    EXPECT_EQ(seen.pixels, grid) << k.name;
  }
}

TEST(ImageFiles, AcceptsTheMagicWithoutItsNulAndRefusesOtherCase) {
  for (const Kind& k : kinds()) {
    const std::string pixels = k.extra + pixelBytes(pattern(k.width, k.height)) + "\r\n";
    std::string noNul = k.magicBytes;
    // Takes out the NUL behind VEK; one of the cases puts it in front instead, which is accepted
    // just as well.
    noNul.erase(3, 1);
    std::string upper = noNul;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string lower = noNul;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::vector<std::pair<std::string, bool>> cases = {
        {noNul, true}, {"\0"s + noNul, true}, {upper, false}, {lower, false},
        {noNul.substr(0, 5), false}};
    for (const auto& [magic, accepted] : cases) {
      TextReader engine(magic + pixels);
      // The same wrong magic gives the kind's own failure here but only the kind None in the
      // viewer.
      EXPECT_EQ(failureOf([&] { k.read(engine); }), accepted ? 0 : k.magicFailure)
          << k.name << " " << magic;
      TextReader viewer(magic + pixels);
      EXPECT_EQ(readAnyImage(viewer).kind, accepted ? k.kind : ImageKind::None)
          << k.name << " " << magic;
    }
  }
}

TEST(ImageFiles, ATileIsSolidOnlyByTheSolidMark) {
  // Only 219 means solid. Other marks, even its neighbour 218, are read as not solid and raise no
  // failure.
  const std::vector<std::pair<unsigned char, bool>> cases = {
      {219, true}, {176, false}, {'S', false}, {218, false}, {255, false}};
  const std::string pixels = pixelBytes(pattern(16, 16)) + "\r\n";
  for (const auto& [flag, solid] : cases) {
    const std::string bytes = "VEK\0TiLe"s + static_cast<char>(flag) + pixels;
    TextReader engine(bytes);
    EXPECT_EQ(readTileImage(engine).solid, solid) << int(flag);
    TextReader viewer(bytes);
    EXPECT_EQ(readAnyImage(viewer).solid, solid) << int(flag);
  }
}

TEST(ImageFiles, ALineEndingBeforeTheLastPixelFailsWithIllegalFunctionCall) {
  for (const Kind& k : kinds()) {
    std::string bytes = k.write(pattern(k.width, k.height));
    // The pixels must stand on the line of the magic: in the last case that line ends after two of
    // them, and the 2000 pixel bytes on the next line do not help.
    const std::vector<std::string> cut = {
        bytes.substr(0, bytes.size() - 3) + "\r\n",  // one pixel short
        k.magicBytes + "\r\n",                       // the magic alone
        k.magicBytes + k.extra.substr(0, 1) + "\xa0\xa1\r\n" + std::string(2000, '\xa0'),
    };
    for (const std::string& c : cut) {
      TextReader engine(c);
      EXPECT_EQ(failureOf([&] { k.read(engine); }), pc::failure::IllegalFunctionCall) << k.name;
      TextReader viewer(c);
      EXPECT_EQ(failureOf([&] { readAnyImage(viewer); }), pc::failure::IllegalFunctionCall)
          << k.name;
    }
  }
}

TEST(ImageFiles, AnEmptyFileFailsWithInputPastEnd) {
  for (const Kind& k : kinds()) {
    TextReader engine("");
    EXPECT_EQ(failureOf([&] { k.read(engine); }), pc::failure::InputPastEndOfFile) << k.name;
  }
  // The end mark comes first, so the text behind it does not count and the input is as good as
  // empty.
  TextReader viewer("\x1a rest after the end mark");
  EXPECT_EQ(failureOf([&] { readAnyImage(viewer); }), pc::failure::InputPastEndOfFile);
}

TEST(ImageFiles, IgnoresWhatFollowsTheLastPixel) {
  for (const Kind& k : kinds()) {
    const ImageGrid grid = pattern(k.width, k.height);
    std::string bytes = k.write(grid);
    // Goes in before the line end, and starts with two bytes that would be valid pixels, so a
    // reader that took too many would show.
    bytes.insert(bytes.size() - 2, "\xaf\xaf trailing");
    bytes += "another line\r\n";
    TextReader engine(bytes);
    EXPECT_EQ(k.read(engine), grid) << k.name;
    TextReader viewer(bytes);
    EXPECT_EQ(readAnyImage(viewer).pixels, grid) << k.name;
  }
}

TEST(ImageFiles, KeepsPixelCodesOutsideTheSixteenColours) {
  // Byte -> colour number, unchecked: 176 and up give 16 and up, below 160 negative numbers.
  const std::vector<std::pair<unsigned char, int>> cases = {
      {160, 0}, {175, 15}, {176, 16}, {255, 95}, {159, -1}, {1, -159}};
  // The byte counts as unsigned: 255 gives 255 - 160 = 95, and 1 gives -159.
  for (const auto& [code, colour] : cases) {
    std::string bytes = tileImageBytes(pattern(16, 16), false);
    // The magic and the mark take 9 bytes, two full rows 32 and four columns 4, so the index is
    // 45.
    bytes[9 + 16 * 2 + 4] = static_cast<char>(code);  // pixel (5, 3)
    TextReader engine(bytes);
    EXPECT_EQ(readTileImage(engine).pixels(5, 3), colour) << int(code);
  }
}

TEST(ImageFiles, TheSpriteFieldEndsAtACommaButTheTileLineDoesNot) {
  std::string sprite = spriteImageBytes(pattern(16, 16));
  // The comma ends the field after 90 of the 256 pixels, so the sprite is too short.
  sprite[100] = ',';
  TextReader s(sprite);
  EXPECT_EQ(failureOf([&] { readSpriteImage(s); }), pc::failure::IllegalFunctionCall);

  std::string tile = tileImageBytes(pattern(16, 16), true);
  // Index 9 is the first pixel; in a tile the comma is a pixel code like others and gives 44 - 160
  // = -116.
  tile[9] = ',';
  TextReader t(tile);
  EXPECT_EQ(readTileImage(t).pixels(1, 1), ',' - 160);
}

TEST(ImageFiles, TheMaskIsTransparentOnlyWhereTheSpriteHasColourZero) {
  ImageGrid sprite(16, 16);
  sprite(1, 1) = 15;
  sprite(2, 1) = 7;
  sprite(16, 16) = 1;
  const ImageGrid mask = spriteMask(sprite);
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x)
      EXPECT_EQ(mask(x, y), sprite(x, y) == 0 ? TransparentMaskValue : sprite(x, y));
  // Row and column 0 are no part of the picture, so the mask leaves them at 0 and not transparent.
  EXPECT_EQ(mask(0, 0), 0);
}

TEST(ImageFiles, WritersRefuseWhatCouldNotBeReadBack) {
  for (const Kind& k : kinds()) {
    // The writers are stricter than the readers: 95 could be read from byte 255 but is refused
    // here. The bad value sits in the last pixel, so a check that stops early would miss it.
    for (int bad : {-1, 16, 95}) {
      ImageGrid grid = pattern(k.width, k.height);
      grid(k.width, k.height) = static_cast<int16_t>(bad);
      EXPECT_EQ(failureOf([&] { k.write(grid); }), pc::failure::IllegalFunctionCall) << k.name;
    }
    EXPECT_EQ(failureOf([&] { k.write(pattern(k.width - 1, k.height)); }),
              pc::failure::IllegalFunctionCall)
        << k.name;
  }
}

TEST(ImageFiles, TheViewerNamesNoKindForAnUnknownLine) {
  // The magics of other files and a tile magic cut short are no failure for the viewer, just no
  // kind.
  for (const std::string& line : {"hello"s, "VEKMaP"s, "VEK\0SAVE"s, "VEKTi"s}) {
    TextReader in(line + "\r\n");
    const ViewedImage seen = readAnyImage(in);
    EXPECT_EQ(seen.kind, ImageKind::None) << line;
  }
}

}  // namespace
}  // namespace formats
