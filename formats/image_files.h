// The suite's three image files: a tile (16 x 16 with its solid flag), a sprite (16 x 16) and a
// monster image (38 x 48). Each is one line: the magic, for a tile the solid flag, one byte per
// pixel (colour + 160, rows from the top, each row from the left), then CR LF.
//
// The readers follow the engine's rules exactly; the viewer's reader tells the kind by the magic.
// Pixel bytes are not checked: a byte outside 160..175 gives a colour outside 0..15, kept as such.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_rules.h"
#include "pc/checked.h"

namespace formats {

constexpr int PixelCodeBase = 160;
// Every image file is one line (tiles) or one field (sprites, monsters), read as such.
constexpr int ImageFileFieldCount = 1;
constexpr uint8_t SolidTileMark = 219;
constexpr uint8_t WalkableTileMark = 176;
constexpr int16_t TransparentMaskValue = 255;

constexpr int TileSize = 16;  // tiles and sprites are TileSize x TileSize
constexpr int MonsterImageWidth = 38;
constexpr int MonsterImageHeight = 48;

// The magics as written (product word, NUL, tag) and as the readers see them (NUL dropped).
constexpr std::string_view TileMagicBytes{"VEK\0TiLe", 8};
constexpr std::string_view SpriteMagicBytes{"VEK\0SpRiTe", 10};
constexpr std::string_view MonsterImageMagicBytes{"VEK\0MoNGfX", 10};
constexpr std::string_view TileMagic = "VEKTiLe";
constexpr std::string_view SpriteMagic = "VEKSpRiTe";
constexpr std::string_view MonsterImageMagic = "VEKMoNGfX";

// Raised by the engine's readers for a wrong magic.
constexpr int TileMagicFailure = 81;
constexpr int SpriteMagicFailure = 83;
constexpr int MonsterImageMagicFailure = 87;

constexpr size_t TileImageFileSize = 267;
constexpr size_t SpriteImageFileSize = 268;
constexpr size_t MonsterImageFileSize = 1836;

// Colour numbers indexed (x, y) from 1; row 0 and column 0 exist and stay 0.
struct ImageGrid {
  ImageGrid() : ImageGrid(0, 0) {}
  ImageGrid(int w, int h) : width(w), height(h), pixels(0, w, 0, h) {}

  int16_t& operator()(int x, int y) { return pixels(x, y); }
  int16_t operator()(int x, int y) const { return pixels(x, y); }

  int width;
  int height;
  pc::Table2<int16_t> pixels;
};

bool operator==(const ImageGrid& a, const ImageGrid& b);
inline bool operator!=(const ImageGrid& a, const ImageGrid& b) { return !(a == b); }

struct TileImage {
  ImageGrid pixels{TileSize, TileSize};
  bool solid = false;  // only the solid mark makes a tile solid; any other flag is walkable
};

// The engine's readers. Failure 62 for an empty file, the magic failure for a wrong magic (checked
// before any pixel), 5 for a line or field that ends before the last pixel. Bytes after the last
// pixel are ignored.
TileImage readTileImage(TextReader& in);            // the first line (readTextLine)
ImageGrid readSpriteImage(TextReader& in);          // the first field (readTextField)
ImageGrid readMonsterImage(TextReader& in);         // the first field (readTextField)

// The sprite's mask: TransparentMaskValue where the sprite has colour 0, its colour elsewhere.
ImageGrid spriteMask(const ImageGrid& sprite);

enum class ImageKind { None = 0, Tile = 1, Sprite = 2, MonsterImage = 3 };

// The image viewer's reading: the first line (readTextLine), recognised by its magic in the order
// tile, sprite, monster image. An unrecognised line gives ImageKind::None and no pixels; a
// recognised one is decoded as the engine decodes it (failure 5 when it ends too early).
struct ViewedImage {
  ImageKind kind = ImageKind::None;
  ImageGrid pixels;      // TileSize x TileSize or the monster image's size; empty for None
  bool solid = false;    // tiles only
};
ViewedImage readAnyImage(TextReader& in);

// The files' exact bytes (267, 268 and 1836). The grid must have the kind's size and hold colours
// 0 to 15 only (the painters and importers never hold others): anything else is failure 5.
std::string tileImageBytes(const ImageGrid& pixels, bool solid);
std::string spriteImageBytes(const ImageGrid& pixels);
std::string monsterImageBytes(const ImageGrid& pixels);

}  // namespace formats
