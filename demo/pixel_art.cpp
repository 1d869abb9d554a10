/*
 * Turns text drawings of tiles and sprites into image records, and those into image file bytes.
 * parsePixelArt splits the source into lines, takes a header line and then consumes the 16 rows
 * after it, finding each character's colour through legendColor. The first line that breaks the
 * form throws SourceFault, so no partial list is returned.
 */
#include "demo/pixel_art.h"

#include <sstream>

#include "demo/source_fault.h"

namespace demo {

namespace {

// A character's position is its colour number, so '.' gives 0 and 'W' gives 15; reordering the
// string would recolour the pictures.
constexpr std::string_view Legend = ".bgcrmnwkBGCRMyW";

std::vector<std::string> words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

int legendColor(char c) {
  const size_t i = Legend.find(c);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

std::vector<ArtImage> parsePixelArt(std::string_view source) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(source)};
  for (std::string line; std::getline(in, line);) {
    // Without this, a row with a CR LF ending would count 17 characters and be refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }

  std::vector<ArtImage> images;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    const std::vector<std::string> w = words(lines[i]);
    if (w.empty() || w[0][0] == '#') continue;
    ArtImage image;
    if (w[0] == "tile" && w.size() == 3 && (w[2] == "walkable" || w[2] == "solid")) {
      image.solid = w[2] == "solid";
    } else if (w[0] == "sprite" && w.size() == 2) {
      image.sprite = true;
    } else {
      throw SourceFault(lineNo, "expected \"tile NAME walkable|solid\" or \"sprite NAME\"");
    }
    image.fileName = w[1];
    for (int y = 1; y <= formats::TileSize; ++y) {
      // Moves the outer loop's own index, so that it resumes after the last row; inside an image a
      // blank or # line is therefore taken as a row, not skipped.
      ++i;
      const int rowNo = static_cast<int>(i) + 1;
      if (i >= lines.size()) throw SourceFault(lineNo, image.fileName + " has fewer than 16 rows");
      const std::string& row = lines[i];
      if (row.size() != static_cast<size_t>(formats::TileSize))
        throw SourceFault(rowNo, "a row has 16 pixels, not " + std::to_string(row.size()));
      for (int x = 1; x <= formats::TileSize; ++x) {
        const int color = legendColor(row[static_cast<size_t>(x - 1)]);
        if (color < 0)
          throw SourceFault(rowNo, std::string("'") + row[static_cast<size_t>(x - 1)] +
                                       "' is no colour of the legend");
        image.pixels(x, y) = static_cast<int16_t>(color);
      }
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::string imageFileBytes(const ArtImage& image) {
  return image.sprite ? formats::spriteImageBytes(image.pixels)
                      : formats::tileImageBytes(image.pixels, image.solid);
}

}  // namespace demo
