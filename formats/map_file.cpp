/*
 * Reads a map file into a MapData and writes one back, field by field in one fixed order. The
 * magic and the tile field are plain; everything after them passes through the field codec.
 * Reading works on a copy that replaces the caller's map at the very end, and writing collects
 * checked fields before joining them into bytes, so a failure in either direction delivers no
 * partial result. The two long functions mirror each other and have to be changed together.
 */
#include "formats/map_file.h"

#include <vector>

#include "formats/image_files.h"
#include "pc/failure.h"
#include "pc/text.h"

namespace formats {

namespace {

// One character per map cell. The reader accepts a longer tile field and ignores the rest.
constexpr size_t TileFieldLength = static_cast<size_t>(MapColumns) * MapRows;

// Names are held in memory padded to full width; FieldList::name takes the padding off again for
// the file.
std::string readName(TextReader& in) { return fixedWidth(readEncodedText(in), MapFileNameWidth); }

// The writer's fields, each checked as it is added: printable 7-bit text only, so that the
// encoded field holds no byte that the field rule would take as a separator.
class FieldList {
 public:
  // Adds the field with no check and no encoding, so the caller must make sure that it holds no
  // separator.
  void plain(std::string text) { fields_.push_back(std::move(text)); }
  // The characters are tested before encoding, and the field is added only if all of them pass. An
  // empty text passes and still takes up its line.
  void text(std::string_view text) {
    for (char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) pc::fail(pc::failure::IllegalFunctionCall);
    }
    fields_.push_back(encodeFieldText(text));
  }
  // Fixing the width first cuts a name that is too long, just as reading would; the trim then
  // removes the blanks this added. A name of blanks alone becomes an empty field.
  void name(std::string_view name) { text(pc::trimRight(fixedWidth(name, MapFileNameWidth))); }
  // The text is only digits and perhaps a minus sign, so it always passes the character check.
  void number(int16_t value) { text(std::to_string(value)); }

  std::string bytes() const {
    std::string out;
    for (const std::string& f : fields_) writeTextLine(out, f);
    return out;
  }

 private:
  std::vector<std::string> fields_;
};

}  // namespace

// File names compare with their padding, so a map that was read differs from one built with
// unpadded names.
bool operator==(const MapExit& a, const MapExit& b) {
  return a.exitKind == b.exitKind && a.exitMapFile == b.exitMapFile &&
         a.exitDestX == b.exitDestX && a.exitDestY == b.exitDestY;
}

bool operator==(const WarpPoint& a, const WarpPoint& b) {
  return a.warpMapFile == b.warpMapFile && a.warpX == b.warpX && a.warpY == b.warpY &&
         a.warpDestX == b.warpDestX && a.warpDestY == b.warpDestY;
}

bool operator==(const MapEvent& a, const MapEvent& b) {
  return a.eventX == b.eventX && a.eventY == b.eventY && a.eventTextIndex == b.eventTextIndex &&
         a.eventKind == b.eventKind && a.eventParam1 == b.eventParam1 &&
         a.eventParam2 == b.eventParam2;
}

bool operator==(const MapData& a, const MapData& b) {
  return (a.mapTiles == b.mapTiles) && (a.mapExits == b.mapExits) && (a.warpPoints == b.warpPoints) &&
         (a.eventTexts == b.eventTexts) && (a.mapEvents == b.mapEvents) &&
         a.encounterCount == b.encounterCount && (a.mapMonsters == b.mapMonsters) &&
         a.mapMusic == b.mapMusic;
}

// A failure restores the map but not the reader: `in` stays wherever the failing read left it.
void readMapFile(TextReader& in, MapData& map) {
  if (in.readTextField() != MapMagic) pc::fail(MapMagicFailure);

  // Filled in a copy, so that a failure part-way leaves the caller's map as it was.
  MapData next = map;

  const std::string tiles = in.readTextField();
  // A character beyond the end of the field has no code.
  if (tiles.size() < TileFieldLength) pc::fail(pc::failure::IllegalFunctionCall);
  // The field runs row by row while the table counts from 0, so character 0 goes to (0, 0) and
  // character MapColumns to (0, 1). Byte 163 is tile 3; a byte below 160 gives a negative tile,
  // which mapFileBytes would refuse.
  size_t p = 0;
  for (int r = 1; r <= MapRows; ++r)
    for (int c = 1; c <= MapColumns; ++c)
      next.mapTiles(c - 1, r - 1) =
          static_cast<int16_t>(static_cast<unsigned char>(tiles[p++]) - PixelCodeBase);

  for (int d = 1; d <= MapExitCount; ++d) {
    MapExit& e = next.mapExits(d);
    e.exitKind = readEncodedNumber(in);
    e.exitMapFile = readName(in);
    e.exitDestX = readEncodedNumber(in);
    e.exitDestY = readEncodedNumber(in);
  }
  // A warp point starts with its file name, whereas an exit has its kind in front of the name.
  for (int w = 1; w <= WarpPointCount; ++w) {
    WarpPoint& warp = next.warpPoints(w);
    warp.warpMapFile = readName(in);
    warp.warpX = readEncodedNumber(in);
    warp.warpY = readEncodedNumber(in);
    warp.warpDestX = readEncodedNumber(in);
    warp.warpDestY = readEncodedNumber(in);
  }
  // Event texts are kept whole, without the padding that file names get.
  for (int t = 1; t <= EventTextCount; ++t) next.eventTexts(t) = readEncodedText(in);
  for (int e = 1; e <= MapEventCount; ++e) {
    MapEvent& ev = next.mapEvents(e);
    ev.eventX = readEncodedNumber(in);
    ev.eventY = readEncodedNumber(in);
    ev.eventTextIndex = readEncodedNumber(in);
    ev.eventKind = readEncodedNumber(in);
    ev.eventParam1 = readEncodedNumber(in);
    ev.eventParam2 = readEncodedNumber(in);
  }
  next.encounterCount = readEncodedNumber(in);
  for (int k = 1; k <= MonsterCount; ++k) next.mapMonsters(k) = readEncodedNumber(in);
  next.mapMusic = readEncodedText(in);

  // Reached only when every field has been read, so the caller's map changes all at once.
  map = std::move(next);
}

std::string mapFileBytes(const MapData& map) {
  FieldList f;
  f.plain(std::string(MapMagic));

  std::string tiles;
  tiles.reserve(TileFieldLength);
  for (int r = 1; r <= MapRows; ++r) {
    for (int c = 1; c <= MapColumns; ++c) {
      // The highest tile is 255 - 160 = 95, written as byte 255. Tile 96 would need 256, which
      // wraps to a NUL in one byte.
      const int tile = map.mapTiles(c - 1, r - 1);
      // Codes 160..255 are never a separator, a blank or a quote to the field rule.
      if (tile < 0 || tile > 255 - PixelCodeBase) pc::fail(pc::failure::IllegalFunctionCall);
      tiles += static_cast<char>(tile + PixelCodeBase);
    }
  }
  // Added as plain because text() refuses characters above 126, and every tile code is at least
  // 160.
  f.plain(tiles);

  for (int d = 1; d <= MapExitCount; ++d) {
    const MapExit& e = map.mapExits(d);
    f.number(e.exitKind);
    f.name(e.exitMapFile);
    f.number(e.exitDestX);
    f.number(e.exitDestY);
  }
  for (int w = 1; w <= WarpPointCount; ++w) {
    const WarpPoint& warp = map.warpPoints(w);
    f.name(warp.warpMapFile);
    f.number(warp.warpX);
    f.number(warp.warpY);
    f.number(warp.warpDestX);
    f.number(warp.warpDestY);
  }
  for (int t = 1; t <= EventTextCount; ++t) f.text(map.eventTexts(t));
  for (int e = 1; e <= MapEventCount; ++e) {
    const MapEvent& ev = map.mapEvents(e);
    // The order in this list is the file order and must match the six reads in readMapFile.
    for (int16_t v : {ev.eventX, ev.eventY, ev.eventTextIndex, ev.eventKind, ev.eventParam1,
                      ev.eventParam2})
      f.number(v);
  }
  f.number(map.encounterCount);
  for (int k = 1; k <= MonsterCount; ++k) f.number(map.mapMonsters(k));
  f.text(map.mapMusic);
  return f.bytes();
}

}  // namespace formats
