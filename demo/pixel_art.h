// Pixel art in text: one character a pixel, each character one of the 16 colours (legend below).
// A source holds any number of 16 x 16 images, each introduced by a line
//   tile NAME walkable|solid     or     sprite NAME
// and followed by its 16 rows. Blank lines and lines starting with # stand between images.
//
//   . 0 black   b 1 blue      g 2 green        c 3 cyan        r 4 red      m 5 magenta
//   n 6 brown   w 7 grey      k 8 dark grey    B 9 light blue  G 10 light green
//   C 11 light cyan  R 12 light red  M 13 light magenta  y 14 yellow  W 15 white
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/image_files.h"

namespace demo {

// The colour a legend character stands for, or -1.
int legendColor(char c);

struct ArtImage {
  bool sprite = false;  // a sprite, else a tile
  std::string fileName;
  bool solid = false;  // tiles only
  formats::ImageGrid pixels{formats::TileSize, formats::TileSize};
};

// Every image of the source, in its order; SourceFault for the first line that is wrong.
std::vector<ArtImage> parsePixelArt(std::string_view source);

// The image file's bytes (a tile with its solid flag, or a sprite).
std::string imageFileBytes(const ArtImage& image);

}  // namespace demo
