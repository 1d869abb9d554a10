/*
 * Checks that a map survives being written by mapFileBytes and read back by readMapFile, and pins
 * down the 80-field layout between the two. Many tests take the bytes of sampleMap, split them
 * with crlfLines, change a field by its index, put the lines together again with join and pass
 * them to readBytes. The result is compared with a whole MapData, or failureOf gives the failure
 * number, where 0 means that nothing failed. Since fields are addressed by position, a change in
 * their order shifts the indices used here.
 */
#include "formats/map_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/failure.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace formats {
namespace {

using testsupport::crlfLines;
using testsupport::failureOf;

using namespace std::string_literals;

// The separator goes between fields, and CR LF closes the whole, so an empty list still gives one
// empty line. Fields are copied as they are and must already be encoded.
std::string join(const std::vector<std::string>& fields, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? separator : "") + fields[i];
  return out + "\r\n";
}

// A map as the reader leaves it: every value different, names padded to 50.
MapData sampleMap() {
  // Tiles run from 0 to 10, inside the 0 to 95 that the writer accepts. The names need their
  // padding because the reader pads what it reads; a bare name here would make the round trip
  // compare unequal.
  MapData m;
  for (int c = 0; c < 20; ++c)
    for (int r = 0; r < 12; ++r) m.mapTiles(c, r) = static_cast<int16_t>((c + 3 * r) % 11);
  for (int d = 1; d <= 4; ++d)
    m.mapExits(d) = {int16_t(d % 2), fixedWidth("exit" + std::to_string(d) + ".map", 50),
                     int16_t(d * 2), int16_t(-d)};
  for (int w = 1; w <= 3; ++w)
    m.warpPoints(w) = {fixedWidth("warp " + std::to_string(w), 50), int16_t(w), int16_t(w + 1),
                       int16_t(w + 2), int16_t(w + 3)};
  m.eventTexts(1) = "Hello, traveller!";
  // Outer blanks and quotes would be lost or misread in an unquoted field if the text were stored
  // unencoded. Text 3 covers the empty field.
  m.eventTexts(2) = "  \"Quoted\" with blanks at both ends  ";
  m.eventTexts(3) = "";
  m.eventTexts(4) = "~ tilde and {braces} ~";
  m.eventTexts(5) = "The end.";
  // The last two values lie next to the limits of int16_t: event 1 gets -32767 and 32766.
  for (int e = 1; e <= 5; ++e)
    m.mapEvents(e) = {int16_t(e), int16_t(e + 5), int16_t(6 - e), int16_t(e % 3),
                      int16_t(-32768 + e), int16_t(32767 - e)};
  m.encounterCount = 7;
  for (int k = 1; k <= 10; ++k) m.mapMonsters(k) = static_cast<int16_t>(k % 2);
  m.mapMusic = "village.mid";
  return m;
}

// Reads into a default MapData, so a value the reader fails to store shows up as a difference from
// the sample.
MapData readBytes(const std::string& bytes) {
  MapData m;
  TextReader in(bytes);
  readMapFile(in, m);
  return m;
}

TEST(MapFile, RoundTripsEveryValue) {
  const MapData m = sampleMap();
  EXPECT_EQ(readBytes(mapFileBytes(m)), m);
}

TEST(MapFile, WritesOneFieldALine) {
  const MapData m = sampleMap();
  const std::vector<std::string> lines = crlfLines(mapFileBytes(m));
  // The sum is magic 1, tiles 1, four exits of 4 fields, three warps of 5, five texts, five events
  // of 6, the encounter count, ten monsters and the music: 1 + 1 + 16 + 15 + 5 + 30 + 1 + 10 + 1 =
  // 80.
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(lines[0], "VeKMaP");
  ASSERT_EQ(lines[1].size(), 240u);
  // Tiles are stored row by row, one byte each: cell (c, r) sits at r * 20 + c and holds 160 plus
  // the tile. Cell (19, 11) is therefore at 239, and its tile (19 + 33) % 11 = 8 is written as
  // 168. The cast matters because such bytes are negative where char is signed.
  EXPECT_EQ(static_cast<unsigned char>(lines[1][0]), 160 + m.mapTiles(0, 0));
  EXPECT_EQ(static_cast<unsigned char>(lines[1][239]), 160 + m.mapTiles(19, 11));
  EXPECT_EQ(static_cast<unsigned char>(lines[1][20]), 160 + m.mapTiles(0, 1));
  EXPECT_EQ(lines[2], encodeFieldText("1"));          // exit 1's kind
  EXPECT_EQ(lines[3], encodeFieldText("exit1.map"));  // without the padding
  EXPECT_EQ(lines[5], encodeFieldText("-1"));
  EXPECT_EQ(lines[18], encodeFieldText("warp 1"));
  EXPECT_EQ(lines[33], encodeFieldText("Hello, traveller!"));
  EXPECT_EQ(lines[68], encodeFieldText("7"));
  EXPECT_EQ(lines[79], encodeFieldText("village.mid"));
}

TEST(MapFile, TheSpreadOfFieldsOverLinesDoesNotMatter) {
  const MapData m = sampleMap();
  const std::vector<std::string> fields = crlfLines(mapFileBytes(m));
  // Encoded printable text holds no comma, blank or quote, so commas can replace the line ends
  // without splitting a value.
  EXPECT_EQ(readBytes(join(fields, ",")), m);
  // Both halves end in their own CR LF and read on as one file. The blanks around the commas of
  // the second half are dropped by the reader.
  std::vector<std::string> halves = {join({fields.begin(), fields.begin() + 40}, ","),
                                     join({fields.begin() + 40, fields.end()}, " , ")};
  EXPECT_EQ(readBytes(halves[0] + halves[1]), m);
}

TEST(MapFile, ChecksTheMagicExactly) {
  // 8 is the six letters of the magic plus CR LF; the cases below put their own first line in
  // front of the rest.
  const std::string rest = mapFileBytes(sampleMap()).substr(8);
  // Blanks around the unquoted magic are skipped, but case and length must match. In the last case
  // the closing quote ends the field, so the magic read is just VeK.
  const std::vector<std::pair<std::string, int>> cases = {
      {"VeKMaP", 0},
      {"VeK\0MaP"s, 0},  // NUL bytes are dropped
      {"  VeKMaP  ", 0},
      {"VEKMAP", MapMagicFailure},
      {"VeKMap", MapMagicFailure},
      {"vekmap", MapMagicFailure},
      {"VeKMaPs", MapMagicFailure},
      {"\"VeK\",MaP", MapMagicFailure},
  };
  for (const auto& c : cases) {
    const std::string& magic = c.first;
    EXPECT_EQ(failureOf([&] { readBytes(magic + "\r\n" + rest); }), c.second) << magic;
  }
}

std::vector<std::string> sampleFields() { return crlfLines(mapFileBytes(sampleMap())); }

TEST(MapFile, StoresTileCodesAsRead) {
  // The reader subtracts 160 and keeps the result even outside 0 to 95: 159 gives -1 and 1 gives
  // -159, tiles that the writer would refuse.
  const std::vector<std::pair<unsigned char, int>> cases = {
      {161, 1}, {170, 10}, {160, 0}, {159, -1}, {128, -32}, {1, -159}, {255, 95}};
  for (const auto& [code, tile] : cases) {
    std::vector<std::string> f = sampleFields();
    f[1][20 * 4 + 6] = static_cast<char>(code);  // column 7, row 5
    EXPECT_EQ(readBytes(join(f, "\r\n")).mapTiles(6, 4), tile) << int(code);
  }
}

TEST(MapFile, UsesTheFirst240TileCharactersAndRefusesFewer) {
  std::vector<std::string> f = sampleFields();
  // With 243 characters in the line, the last three are ignored and do not spill into exit 1.
  f[1] += "\xaa\xab\xac";
  EXPECT_EQ(readBytes(join(f, "\r\n")), sampleMap());

  f = sampleFields();
  // With 239 characters cell (19, 11) has no code, and the read fails instead of leaving a default
  // there.
  f[1].pop_back();
  EXPECT_EQ(failureOf([&] { readBytes(join(f, "\r\n")); }), pc::failure::IllegalFunctionCall);
}

TEST(MapFile, ReadsTheFirst80FieldsOnly) {
  std::vector<std::string> f = sampleFields();
  // The same TextReader must stand exactly at field 81 after the read, so further data could
  // follow the map in one stream.
  f.push_back("field 81");
  f.push_back("\xff\xfe junk");
  TextReader in(join(f, "\r\n"));
  MapData m;
  readMapFile(in, m);
  EXPECT_EQ(m, sampleMap());
  EXPECT_EQ(in.readTextField(), "field 81");

  f = sampleFields();
  f.pop_back();
  EXPECT_EQ(failureOf([&] { readBytes(join(f, "\r\n")); }), pc::failure::InputPastEndOfFile);
}

TEST(MapFile, CutsOrPadsExitAndWarpNamesTo50) {
  std::vector<std::string> f = sampleFields();
  const std::string longName(60, 'x');
  f[3] = encodeFieldText(longName + "y");  // exit 1's map
  f[18] = encodeFieldText("w.map");        // warp 1's map
  const MapData m = readBytes(join(f, "\r\n"));
  EXPECT_EQ(m.mapExits(1).exitMapFile, std::string(50, 'x'));
  EXPECT_EQ(m.warpPoints(1).warpMapFile, "w.map" + std::string(45, ' '));
  EXPECT_EQ(pc::trimRight(m.warpPoints(1).warpMapFile), "w.map");
}

TEST(MapFile, RoundsNumberFieldsHalfToEven) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"2.5", 2}, {"3.5", 4}, {"", 0}, {"-2.5", -2}, {" 12 ", 12}, {"7x", 7}, {"32767.4", 32767}};
  for (const auto& [text, value] : cases) {
    std::vector<std::string> f = sampleFields();
    f[68] = encodeFieldText(text);  // the encounter count
    EXPECT_EQ(readBytes(join(f, "\r\n")).encounterCount, value) << text;
  }
  std::vector<std::string> f = sampleFields();
  // Index 69 is monster 1. Unlike 32767.4 above, 40000 is still beyond int16_t after rounding.
  f[69] = encodeFieldText("40000");
  EXPECT_EQ(failureOf([&] { readBytes(join(f, "\r\n")); }), pc::failure::Overflow);
}

TEST(MapFile, KeepsElementZeroAndOverwritesEverythingElse) {
  MapData before;
  before.mapTiles(0, 0) = 99;  // element (0, 0) is cell (1, 1): overwritten
  before.mapTiles(20, 3) = 55;  // column 20 and row 12 are never read
  before.mapTiles(5, 12) = 66;
  before.mapExits(0) = {9, "zero", 9, 9};
  before.mapExits(2) = {9, "old", 9, 9};
  before.warpPoints(0).warpMapFile = "zero";
  before.eventTexts(0) = "zero";
  before.eventTexts(5) = "old text";
  before.mapEvents(0).eventKind = 9;
  before.mapMonsters(0) = 9;
  before.mapMonsters(10) = 9;

  MapData m = before;
  TextReader in(mapFileBytes(sampleMap()));
  readMapFile(in, m);

  // Starts from the sample and puts back just the elements that have no field in the file. Exit 2,
  // text 5 and monster 10 are not put back, since their old values must be replaced.
  MapData expected = sampleMap();
  expected.mapTiles(20, 3) = 55;
  expected.mapTiles(5, 12) = 66;
  expected.mapExits(0) = before.mapExits(0);
  expected.warpPoints(0) = before.warpPoints(0);
  expected.eventTexts(0) = before.eventTexts(0);
  expected.mapEvents(0) = before.mapEvents(0);
  expected.mapMonsters(0) = before.mapMonsters(0);
  EXPECT_EQ(m, expected);
}

TEST(MapFile, AFailedReadLeavesTheMapAsItWas) {
  const MapData before = sampleMap();
  // A blank map without its music line gives 79 readable fields before the failure. If the reader
  // stored values as it went, m would no longer equal before.
  std::vector<std::string> f = crlfLines(mapFileBytes(MapData{}));
  f.pop_back();
  MapData m = before;
  TextReader in(join(f, "\r\n"));
  EXPECT_EQ(failureOf([&] { readMapFile(in, m); }), pc::failure::InputPastEndOfFile);
  EXPECT_EQ(m, before);
}

TEST(MapFile, TheWriterCutsLongNamesAsTheReaderWould) {
  MapData m = sampleMap();
  // These 53 characters come back as the first 50.
  m.warpPoints(3).warpMapFile = std::string(50, 'a') + "bcd";
  m.mapExits(4).exitMapFile = "short.map";
  const MapData back = readBytes(mapFileBytes(m));
  EXPECT_EQ(back.warpPoints(3).warpMapFile, std::string(50, 'a'));
  EXPECT_EQ(back.mapExits(4).exitMapFile, fixedWidth("short.map", 50));
}

TEST(MapFile, TheWriterRefusesWhatCouldNotBeReadBack) {
  // Each entry spoils one value of a fresh sample: a tile just outside 0 to 95, or a text
  // character outside 32 to 126.
  const std::vector<std::function<void(MapData&)>> spoil = {
      [](MapData& m) { m.mapTiles(3, 3) = -1; },
      [](MapData& m) { m.mapTiles(19, 11) = 96; },
      [](MapData& m) { m.eventTexts(2) = "tab\there"; },
      [](MapData& m) { m.eventTexts(5) = "line\r\nbreak"; },
      [](MapData& m) { m.mapMusic = "caf\xe9.mid"; },
      [](MapData& m) { m.mapExits(1).exitMapFile = "del\x7f"; },
  };
  for (size_t i = 0; i < spoil.size(); ++i) {
    MapData m = sampleMap();
    spoil[i](m);
    EXPECT_EQ(failureOf([&] { mapFileBytes(m); }), pc::failure::IllegalFunctionCall) << i;
  }
  MapData edges = sampleMap();
  // 0 and 95 are the ends of the accepted range; 160 + 95 = 255 is the largest value a byte holds.
  edges.mapTiles(0, 0) = 0;
  edges.mapTiles(1, 0) = 95;
  EXPECT_EQ(readBytes(mapFileBytes(edges)), edges);
}

}  // namespace
}  // namespace formats
