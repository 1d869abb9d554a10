/*
 * Converts tiles, sprites and monster images between one-line files and grids of colour numbers.
 * Each reader takes one line or field, matches its magic and hands the text to a shared pixel
 * decoder with the position where the pixels begin. The writers share one encoder, which is
 * stricter than the decoder: it refuses colours that reading would let through.
 */
#include "formats/image_files.h"

#include "pc/failure.h"

namespace formats {

namespace {

// Fills a width x height grid from the text, one character a pixel from `start` (counted from 0).
// A character beyond the end of the text has no code: failure 5.
ImageGrid decodePixels(const std::string& text, size_t start, int width, int height) {
  ImageGrid grid(width, height);
  size_t p = start;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      if (p >= text.size()) pc::fail(pc::failure::IllegalFunctionCall);
      // The unsigned step matters where char is signed: byte 175 must give 175 - 160 = 15, but
      // taken as -81 it would give -241.
      grid(x, y) = static_cast<int16_t>(static_cast<unsigned char>(text[p]) - PixelCodeBase);
      ++p;
    }
  }
  return grid;
}

// The three magics already differ at their fourth character, so a text can match one of them at
// most.
bool startsWith(const std::string& text, std::string_view magic) {
  return text.size() >= magic.size() && text.compare(0, magic.size(), magic) == 0;
}

// The flag is the character right after the magic, at index 7. It is compared unsigned because 219
// does not fit a signed char.
bool solidByFlag(const std::string& line) {
  return line.size() > TileMagic.size() &&
         static_cast<unsigned char>(line[TileMagic.size()]) == SolidTileMark;
}

TileImage decodeTile(const std::string& line) {
  TileImage tile;
  // Pixels start at index 8, past the magic and flag, so a tile line needs 8 + 256 = 264
  // characters.
  tile.pixels = decodePixels(line, TileMagic.size() + 1, TileSize, TileSize);
  tile.solid = solidByFlag(line);
  return tile;
}

std::string imageBytes(std::string_view magic, const ImageGrid& grid, int width, int height,
                       const std::string& beforePixels) {
  // Checked before any pixel is fetched, so the loops below stay within the grid.
  if (grid.width != width || grid.height != height) pc::fail(pc::failure::IllegalFunctionCall);
  std::string text(magic);
  text += beforePixels;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      const int colour = grid(x, y);
      // Only the 16 colours give bytes that every reader takes back as the same colour.
      if (colour < 0 || colour > 15) pc::fail(pc::failure::IllegalFunctionCall);
      text += static_cast<char>(colour + PixelCodeBase);
    }
  }
  return textLine(text);
}

}  // namespace

bool operator==(const ImageGrid& a, const ImageGrid& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TileImage readTileImage(TextReader& in) {
  const std::string line = in.readTextLine();
  if (!startsWith(line, TileMagic)) pc::fail(TileMagicFailure);
  return decodeTile(line);
}

// There is no flag here: pixels follow the 9-character magic directly, so the field needs 9 + 256
// = 265 characters.
ImageGrid readSpriteImage(TextReader& in) {
  const std::string field = in.readTextField();
  if (!startsWith(field, SpriteMagic)) pc::fail(SpriteMagicFailure);
  return decodePixels(field, SpriteMagic.size(), TileSize, TileSize);
}

ImageGrid readMonsterImage(TextReader& in) {
  const std::string field = in.readTextField();
  if (!startsWith(field, MonsterImageMagic)) pc::fail(MonsterImageMagicFailure);
  return decodePixels(field, MonsterImageMagic.size(), MonsterImageWidth, MonsterImageHeight);
}

// A row of 0, 4, 0 becomes 255, 4, 255. The mask is a separate grid for use in memory:
// spriteImageBytes would refuse its 255s.
ImageGrid spriteMask(const ImageGrid& sprite) {
  ImageGrid mask(sprite.width, sprite.height);
  for (int y = 1; y <= sprite.height; ++y)
    for (int x = 1; x <= sprite.width; ++x)
      mask(x, y) = sprite(x, y) == 0 ? TransparentMaskValue : sprite(x, y);
  return mask;
}

// The kind is known only once the text has been read, so one line read serves all three, including
// the sprites and monster images that the engine's readers take as a field.
ViewedImage readAnyImage(TextReader& in) {
  const std::string line = in.readTextLine();
  ViewedImage image;
  if (startsWith(line, TileMagic)) {
    TileImage tile = decodeTile(line);
    image.kind = ImageKind::Tile;
    image.pixels = std::move(tile.pixels);
    image.solid = tile.solid;
  } else if (startsWith(line, SpriteMagic)) {
    image.kind = ImageKind::Sprite;
    image.pixels = decodePixels(line, SpriteMagic.size(), TileSize, TileSize);
  } else if (startsWith(line, MonsterImageMagic)) {
    image.kind = ImageKind::MonsterImage;
    image.pixels =
        decodePixels(line, MonsterImageMagic.size(), MonsterImageWidth, MonsterImageHeight);
  }
  // A line with no known magic arrives here with the defaults, kind None and a 0 x 0 grid, and
  // raises no failure.
  return image;
}

// The flag goes between magic and pixels, where solidByFlag looks for it.
std::string tileImageBytes(const ImageGrid& pixels, bool solid) {
  const char flag = static_cast<char>(solid ? SolidTileMark : WalkableTileMark);
  return imageBytes(TileMagicBytes, pixels, TileSize, TileSize, std::string(1, flag));
}

std::string spriteImageBytes(const ImageGrid& pixels) {
  return imageBytes(SpriteMagicBytes, pixels, TileSize, TileSize, std::string());
}

std::string monsterImageBytes(const ImageGrid& pixels) {
  return imageBytes(MonsterImageMagicBytes, pixels, MonsterImageWidth, MonsterImageHeight,
                    std::string());
}

}  // namespace formats
