/*
 * Checks the translation between map sources and MapData in both directions, without files or a
 * screen. parsed() turns a fragment into a map and expects no error, while tests of refusals call
 * parseMapSource directly and compare the line and part of the message. The printer is tested by
 * parsing its text again or by comparing it with the layout it should have. Two tests also pass
 * the map through mapFileBytes and readMapFile, which ties the source format to the file the
 * engine reads.
 */
#include "atlaspad/map_source.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/text.h"

namespace {

using atlaspad::mapSourceText;
using atlaspad::parseMapSource;
using formats::MapData;

// A source in the layout the printer writes, so that it must come back character for character.
const std::string kVillage =
    "tiles\n"
    "33333333333333333333\n"
    "31111111111111111113\n"
    "31222222222222222213\n"
    "31211111111111111213\n"
    "31211111111111111213\n"
    "31211111111111111210\n"
    "31211111111111111213\n"
    "31211111111111111213\n"
    "31222222222222222213\n"
    "31111111111111111113\n"
    "31111111119111111113\n"
    "33333333333333333333\n"
    "\n"
    "exit up closed\n"
    "exit down 1 meadow.map\n"
    "exit left 7 old.map 3 4\n"
    "exit right 2 \"deep forest.map\" 1 6\n"
    "\n"
    "warp 2 at 10 11 to cave.map 3 4\n"
    "\n"
    "text 1 Welcome to Brookvale, traveller! The well in the square is said to heal\n"
    "+ every wound.\n"
    "text 2 \"  A quiet voice: \"\n"
    "text 5 \"\"quoted\"\"\n"
    "\n"
    "event 1 at 4 4 text 1 gold 25\n"
    "event 3 at 20 12 text 2 question 4 5\n"
    "event 5 at 1 1 text 0 kind 9 -2 7\n"
    "\n"
    "encounters 3\n"
    "monsters 1 2 10\n"
    "song village.mid\n";

// A source fragment parsed as a whole source: a grid of tile 1 is added when it has none.
MapData parsed(const std::string& fragment) {
  // The grid goes after the fragment, so the fragment's own line numbers stay as written. The
  // search looks for "tiles" anywhere, so a fragment with that word inside a message gets no grid.
  std::string source = fragment;
  if (source.find("tiles") == std::string::npos) {
    source += "tiles\n";
    for (int r = 0; r < 12; ++r) source += "11111111111111111111\n";
  }
  const atlaspad::ParsedSource p = parseMapSource(source);
  // A failure here does not stop the test: the function returns a value, which rules out ASSERT,
  // and the caller goes on with whatever map came back. The error is read only when the check
  // fails, so an empty optional is not dereferenced.
  EXPECT_FALSE(p.error) << "line " << p.error->line << ": " << p.error->message;
  return p.map;
}

TEST(MapSource, ReadsEveryPartOfTheMap) {
  const MapData m = parsed(kVillage);
  // Tiles take column then row, from 0; exits, warps, texts, events and monsters below are
  // numbered from 1.
  EXPECT_EQ(m.mapTiles(0, 0), 3);
  EXPECT_EQ(m.mapTiles(19, 5), 10);  // '0' is tile 10
  EXPECT_EQ(m.mapTiles(10, 10), 9);
  EXPECT_EQ(m.mapTiles(2, 2), 2);

  EXPECT_EQ(m.mapExits(1).exitKind, 0);
  // A closed exit is kind 0, and its name is 50 blanks rather than an empty string: names have
  // their full width right after parsing.
  EXPECT_EQ(m.mapExits(1).exitMapFile, std::string(50, ' '));
  EXPECT_EQ(m.mapExits(2).exitKind, 1);
  EXPECT_EQ(pc::trimRight(m.mapExits(2).exitMapFile), "meadow.map");
  // Kind 7 is neither of the two kinds with a described meaning, yet it is accepted and kept with
  // its map and cell.
  EXPECT_EQ(m.mapExits(3).exitKind, 7);
  EXPECT_EQ(m.mapExits(4).exitMapFile, formats::fixedWidth("deep forest.map", 50));
  EXPECT_EQ(m.mapExits(4).exitDestX, 1);
  EXPECT_EQ(m.mapExits(4).exitDestY, 6);

  EXPECT_EQ(pc::trimRight(m.warpPoints(1).warpMapFile), "");
  EXPECT_EQ(m.warpPoints(1).warpX, 0);
  const formats::WarpPoint& w = m.warpPoints(2);
  EXPECT_EQ(pc::trimRight(w.warpMapFile), "cave.map");
  EXPECT_EQ(std::vector<int>({w.warpX, w.warpY, w.warpDestX, w.warpDestY}),
            std::vector<int>({10, 11, 3, 4}));

  // The "+" line is joined with exactly one blank. In the two quoted texts only the outer pair of
  // quotes is taken off: it keeps the blanks at both ends of text 2, and text 5 still has quotes
  // of its own.
  EXPECT_EQ(m.eventTexts(1),
            "Welcome to Brookvale, traveller! The well in the square is said to heal every wound.");
  EXPECT_EQ(m.eventTexts(2), "  A quiet voice: ");
  EXPECT_EQ(m.eventTexts(3), "");
  EXPECT_EQ(m.eventTexts(5), "\"quoted\"");

  const formats::MapEvent& e3 = m.mapEvents(3);
  // A question is kind 3, with the text for yes in the first parameter and the text for no in the
  // second.
  EXPECT_EQ(std::vector<int>({e3.eventX, e3.eventY, e3.eventTextIndex, e3.eventKind, e3.eventParam1,
                              e3.eventParam2}),
            std::vector<int>({20, 12, 2, 3, 4, 5}));
  EXPECT_EQ(m.mapEvents(2), formats::MapEvent{});
  EXPECT_EQ(m.mapEvents(5).eventKind, 9);
  EXPECT_EQ(m.mapEvents(5).eventParam1, -2);

  EXPECT_EQ(m.encounterCount, 3);
  // Compares each flag with a bool, so a listed kind must be exactly 1 and an unlisted one exactly
  // 0.
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(m.mapMonsters(k), k == 1 || k == 2 || k == 10) << k;
  EXPECT_EQ(m.mapMusic, "village.mid");
}

TEST(MapSource, RoundTripsThroughTheMapFileAndBack) {
  const MapData m = parsed(kVillage);
  // The map read back can equal the parsed one only if parsing already pads names as the file
  // reader does. The printed text must then match kVillage in every character, so a change to the
  // printer's layout means changing kVillage too.
  formats::TextReader in(formats::mapFileBytes(m));
  MapData read;
  formats::readMapFile(in, read);
  EXPECT_EQ(read, m);

  const atlaspad::PrintedSource printed = mapSourceText(read);
  ASSERT_EQ(printed.error, "");
  EXPECT_EQ(printed.text, kVillage);
}

// A map without its tiles would be all tile 0, which the engine cannot show: refused at the
// source's last line.
TEST(MapSource, ASourceWithoutTilesIsRefusedWithItsLine) {
  const struct {
    std::string source;
    int line;
  } cases[] = {{"", 1}, {"\n\n# only a comment\n", 3}, {"song field.mid\nencounters 0\n", 2}};
  for (const auto& c : cases) {
    const atlaspad::ParsedSource p = parseMapSource(c.source);
    ASSERT_TRUE(p.error.has_value()) << c.source;
    EXPECT_EQ(p.error->line, c.line) << c.source;
    EXPECT_EQ(p.error->message, "the source has no tiles line; a map needs its 12 rows of tiles");
  }
}

// A runaway word is quoted by its start alone.
TEST(MapSource, AnOffendingWordIsQuotedShort) {
  // 1 << 20 is the 1048576 that the message must give as the length, after the first 40 characters
  // of the word.
  const std::string word(1 << 20, 'x');
  const atlaspad::ParsedSource p = parseMapSource(word);
  ASSERT_TRUE(p.error.has_value());
  EXPECT_EQ(p.error->line, 1);
  EXPECT_LT(p.error->message.size(), 200u);
  EXPECT_NE(p.error->message.find("'" + std::string(40, 'x') + "...' (1048576 characters)"),
            std::string::npos)
      << p.error->message;
}

TEST(MapSource, WhatIsLeftOutIsZeroOrEmpty) {
  std::string tilesOnly = "tiles\n";
  for (int r = 0; r < 12; ++r) tilesOnly += "11111111111111111111\n";
  // The second source starts with the three bytes of a UTF-8 byte order mark. Unless they are
  // dropped, the line does not begin with # and is no comment.
  for (const std::string& source : {tilesOnly, "\xEF\xBB\xBF# saved with a BOM\r\n" + tilesOnly}) {
    const MapData m = parsed(source);
    formats::TextReader in(formats::mapFileBytes(m));
    MapData read;
    formats::readMapFile(in, read);
    EXPECT_EQ(read, m);
    EXPECT_EQ(m.encounterCount, 0);
    EXPECT_EQ(m.mapMusic, "");
    // It prints back as the tiles and the four closed edges.
    EXPECT_EQ(mapSourceText(m).text,
              tilesOnly + "\nexit up closed\nexit down closed\nexit left closed\nexit right closed\n");
  }
}

TEST(MapSource, AcceptsWindowsLineEndsTabsAndIndentedRows) {
  std::string source = "tiles\r\n";
  // Each row counts 1 to 9 and 0 twice, so a value depends on the column alone: column 9 gives 10
  // and column 10 gives 1 again. Blanks, tabs and the carriage return around a row do not count
  // towards its 20 characters.
  for (int r = 0; r < 12; ++r) source += "  12345678901234567890\t\r\n";
  source += "exit\tleft\t1  west.map\r\nsong  \"my song.mid\"\r\n";
  const MapData m = parsed(source);
  EXPECT_EQ(m.mapTiles(9, 11), 10);
  EXPECT_EQ(m.mapTiles(10, 0), 1);
  EXPECT_EQ(m.mapExits(3).exitKind, 1);
  EXPECT_EQ(m.mapMusic, "my song.mid");
}

// One way to write an event, the numbers it must store, and the form the printer chooses for them,
// which may differ from what was typed.
struct EventForm {
  const char* what;
  int kind, param1, param2;
  const char* printed;
};

TEST(MapSource, EventFormsGiveTheirKindsAndParameters) {
  // Weapon, armor and shield share kind 5: the first parameter is 1, 2 or 3 and the second is the
  // gear's number, so "shield 1" stores 5, 3, 1. A word is printed only where it can hold all the
  // values. Kind 1 with 5 and 3 stays "kind 1 5 3", since "gold 5" would lose the 3, and kind 5
  // with a first parameter of 4 has no gear word.
  const EventForm forms[] = {
      {"gold 25", 1, 25, 0, "gold 25"},
      {"gold -10", 1, -10, 0, "gold -10"},
      {"heal", 2, 0, 0, "heal"},
      {"question 2 3", 3, 2, 3, "question 2 3"},
      {"item 6", 4, 6, 0, "item 6"},
      {"weapon 2", 5, 1, 2, "weapon 2"},
      {"armor 3", 5, 2, 3, "armor 3"},
      {"armour 3", 5, 2, 3, "armor 3"},
      {"shield 1", 5, 3, 1, "shield 1"},
      {"message", 0, 0, 0, "message"},
      {"kind 9 4 5", 9, 4, 5, "kind 9 4 5"},
      {"kind 7", 7, 0, 0, "kind 7 0 0"},
      {"kind 1 5 3", 1, 5, 3, "kind 1 5 3"},
      {"kind 5 4 2", 5, 4, 2, "kind 5 4 2"},
  };
  for (const EventForm& f : forms) {
    const MapData m = parsed(std::string("event 2 at 3 4 text 1 ") + f.what + "\n");
    const formats::MapEvent& e = m.mapEvents(2);
    EXPECT_EQ(std::vector<int>({e.eventX, e.eventY, e.eventTextIndex, e.eventKind, e.eventParam1,
                                e.eventParam2}),
              std::vector<int>({3, 4, 1, f.kind, f.param1, f.param2}))
        << f.what;
    // The line end is part of the search, so "gold 25" followed by a further number would not
    // match.
    EXPECT_NE(mapSourceText(m).text.find(std::string("event 2 at 3 4 text 1 ") + f.printed + "\n"),
              std::string::npos)
        << f.what;
  }
}

struct BadSource {
  std::string source;
  int line;
  std::string says;  // a part of the message
};

TEST(MapSource, RefusesBadSourceWithItsLine) {
  const std::string row = "11111111111111111111\n";
  std::string grid = "tiles\n";
  for (int r = 0; r < 12; ++r) grid += row;
  const BadSource cases[] = {
      {"# a map\nexits up closed\n", 2, "unknown word 'exits'"},
      {"tiles\n" + row + row + "1111111111111111111\n", 4, "tile row 3 has 19 characters"},
      {"tiles\n" + row + "111111111111111111111\n", 3, "tile row 2 has 21 characters"},
      {"tiles\n" + row + "1111x111111111111111\n", 3, "column 5: 'x' is not a tile"},
      {"\ntiles\n" + row + row, 2, "the tile grid has 2 rows; it needs 12"},
      {grid + "tiles\n", 14, "tiles is given twice (first on line 1)"},
      {"tiles extra\n", 1, "too many words"},
      {"exit north closed\n", 1, "'north' is no direction"},
      {"exit up closed\nexit up 1 a.map\n", 2, "exit up is given twice (first on line 1)"},
      {"exit up closed now\n", 1, "too many words"},
      {"exit up\n", 1, "too few words"},
      {"exit left 1\n", 1, "an exit of kind 1 needs the map"},
      {"exit left 2 a.map\n", 1, "exit kind 2 needs the cell"},
      {"exit left 2 a.map 21 5\n", 1, "column must be 1 to 20, not 21"},
      {"exit left 2 a.map 5 0\n", 1, "row must be 1 to 12, not 0"},
      {"exit left 2 a.map 5\n", 1, "too few words"},
      {"exit left x a.map\n", 1, "kind must be a whole number, not 'x'"},
      {"exit left 1 " + std::string(51, 'm') + "\n", 1, "longer than 50 characters"},
      {"exit left 1 \"a.map\"x\n", 1, "must end at its closing quote"},
      {"exit left 1 \"a.map\n", 1, "no closing quote"},
      {"exit left 1 \"a.map \"\n", 1, "must not end in a blank"},
      {"warp 4 at 1 1 to a.map 1 1\n", 1, "warp's number must be 1 to 3, not 4"},
      {"warp 1 at 1 1 into a.map 1 1\n", 1, "expected 'to' here"},
      {"warp 1 at 1 13 to a.map 1 1\n", 1, "warp spot's row must be 1 to 12, not 13"},
      {"warp 1 at 1 1 to \"\" 1 1\n", 1, "a warp needs the map"},
      {"warp 1 at 1 1 to a.map 1\n", 1, "too few words"},
      {"text 6 hello\n", 1, "text's number must be 1 to 5, not 6"},
      {"text 1 caf\xC3\xA9\n", 1, "outside plain ASCII"},
      {"text 1 tab\there\n", 1, "outside plain ASCII"},
      {"text 1 a\ntext 1 b\n", 2, "text 1 is given twice"},
      {"+ lonely\n", 1, "there is none"},
      {"text 1 a\n\n+ b\n", 3, "there is none"},
      {"event 1 at 3 3 text 1 treasure\n", 1, "'treasure' is no event"},
      {"event 1 at 3 3 text 6 heal\n", 1, "event's text must be 0 to 5, not 6"},
      {"event 1 at 0 0 text 1 heal\n", 1, "event's column must be 1 to 20, not 0"},
      {"event 1 at 3 3 text 1 question 1 6\n", 1, "text for no must be 0 to 5, not 6"},
      {"event 1 at 3 3 text 1 item 7\n", 1, "item must be 0 to 6, not 7"},
      {"event 1 at 3 3 text 1 shield 6\n", 1, "gear's number must be 0 to 5, not 6"},
      {"event 1 at 3 3 text 1 kind 4 -1\n", 1, "item must be 0 to 6, not -1"},
      {"event 1 at 3 3 text 1 gold 2.5\n", 1, "must be a whole number, not '2.5'"},
      {"event 1 at 3 3 text 1 gold 40000\n", 1, "must be -32768 to 32767, not 40000"},
      {"event 1 at 3 3 text 1 heal now\n", 1, "too many words"},
      {"event 1 at 3 3 text 1 gold\n", 1, "too few words"},
      {"event 1 at 3 3 text 1\n", 1, "too few words"},
      {"event 1 at 3 3 text 1 kind 1 2 3 4\n", 1, "too many words"},
      {"event 1 on 3 3 text 1 heal\n", 1, "expected 'at' here"},
      {"encounters -1\n", 1, "must be 0 to 32767, not -1"},
      {"monsters 1\nsong a.mid\n\nencounters 2\nencounters 3\n", 5, "encounters is given twice"},
      {"song a.mid\n\nencounters 2\n", 3, "encounters need a monsters line"},
      {"monsters\n", 1, "at least one monster kind"},
      {"monsters 0 1\n", 1, "monster kind must be 1 to 10, not 0"},
      {"monsters 3 11\n", 1, "monster kind must be 1 to 10, not 11"},
      {"song a.mid b.mid\n", 1, "too many words"},
      {"song m\xFC.mid\n", 1, "outside plain ASCII"},
  };
  for (const BadSource& c : cases) {
    const atlaspad::ParsedSource p = parseMapSource(c.source);
    // Stops the whole table when a source is accepted, because the next lines read the error. A
    // wrong line or message only marks its case, and the loop goes on.
    ASSERT_TRUE(p.error) << c.source;
    EXPECT_EQ(p.error->line, c.line) << c.source << p.error->message;
    EXPECT_NE(p.error->message.find(c.says), std::string::npos)
        << c.source << " gave: " << p.error->message;
  }
}

TEST(MapSource, LongMessagesPrintOnLinesThatFitTheScreen) {
  // The grid is left all 0, which the printer accepts; parsed() below adds one if the text has no
  // tiles.
  MapData m;
  const std::string words =
      "The old hermit of the northern woods speaks slowly: seek the cave "
      "beyond the river, where the dragon sleeps on its hoard, and bring "
      "back the crown that was stolen from the king so long ago.";
  const std::string longWord(90, 'z');
  m.eventTexts(1) = words;  // 179 characters
  m.eventTexts(2) = "short " + longWord + " end";
  // A "+" line gives back a single blank, so a break at the double one would lose a character.
  m.eventTexts(3) = "two  blanks " + std::string(80, 'y');  // a double blank is never a break
  const atlaspad::PrintedSource printed = mapSourceText(m);
  ASSERT_EQ(printed.error, "");

  // Text 1 breaks at its blanks; the others keep a word longer than a line whole.
  std::istringstream lines(printed.text);
  int inText = 0, text1Lines = 0;
  for (std::string line; std::getline(lines, line);) {
    // The digit after "text " tells which message the following "+" lines belong to.
    if (line.rfind("text ", 0) == 0) inText = line[5] - '0';
    if (inText == 1 && (line.rfind("text", 0) == 0 || line.rfind("+", 0) == 0)) {
      EXPECT_LE(line.size(), 79u) << line;
      ++text1Lines;
    }
  }
  // After "text 1 " a line has room for 72 characters and after "+ " for 77. Two lines hold at
  // most 72 + 1 + 77 = 150, and the message is longer.
  EXPECT_EQ(text1Lines, 3);
  const MapData back = parsed(printed.text);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(back.eventTexts(t), m.eventTexts(t));
}

TEST(MapSource, SlashLinesStartTheNextRowOfTheMessageWindow) {
  const std::string exact(40, 'x');  // a row that fills the window needs no blanks
  const std::string source =
      "text 2 The river sings under the old bridge.\n"
      "/ East lies the Old Forest, west the\n"
      "/ " +
      exact +
      "\n"
      "/ village of Brookvale.\n";
  const MapData m = parsed(source);
  const std::string& t = m.eventTexts(2);
  // Three rows are filled up to 40 and the last keeps its own 21 characters, 141 in all. The first
  // row has 37 characters and gets 3 blanks, the second has 34 and gets 6.
  ASSERT_EQ(t.size(), 40u * 3 + 21);
  EXPECT_EQ(t.substr(0, 40), "The river sings under the old bridge.   ");
  EXPECT_EQ(t.substr(40, 40), "East lies the Old Forest, west the      ");
  EXPECT_EQ(t.substr(80, 40), exact);
  EXPECT_EQ(t.substr(120), "village of Brookvale.");
  // With nothing on the text line there is no row to fill, so the "/" line becomes the start of
  // the message rather than its second row.
  EXPECT_EQ(parsed("text 1\n/ first\n").eventTexts(1), "first");

  // Printed back in the same rows.
  const std::string printed = mapSourceText(m).text;
  // Row three meets row four without a blank between them, yet the printed text must break there
  // again.
  EXPECT_NE(printed.find(source), std::string::npos) << printed;
  EXPECT_EQ(parsed(printed).eventTexts(2), t);

  const atlaspad::ParsedSource lonely = parseMapSource("song a.mid\n/ row\n");
  ASSERT_TRUE(lonely.error);
  EXPECT_EQ(lonely.error->line, 2);
}

TEST(MapSource, MapsASourceCannotHoldAreNamedNotPrinted) {
  MapData grid;
  for (int c = 0; c < 20; ++c)
    for (int r = 0; r < 12; ++r) grid.mapTiles(c, r) = 1;
  // Cell (4, 2) counts from 0, while the message names it as the author counts: column 5, row 3.
  grid.mapTiles(4, 2) = 11;
  EXPECT_EQ(mapSourceText(grid).text, "");
  EXPECT_NE(mapSourceText(grid).error.find("column 5, row 3 is 11"), std::string::npos);
  // A 0 among other tiles is refused because the character 0 in a source means tile 10, so the
  // value has no way to be written.
  grid.mapTiles(4, 2) = 0;
  EXPECT_NE(mapSourceText(grid).error.find("is 0"), std::string::npos);

  MapData text;
  text.eventTexts(4) = "caf\xE9";
  EXPECT_NE(mapSourceText(text).error.find("text 4"), std::string::npos);

  MapData name;
  name.mapExits(1).exitKind = 1;
  // The blank in this name calls for quotes around it, but a quoted name ends at its next quote,
  // so the quotes inside leave no way to write it.
  name.mapExits(1).exitMapFile = "a \"b\"";
  EXPECT_NE(mapSourceText(name).error.find("exit up"), std::string::npos);
}

TEST(MapSource, OddValuesOfOtherWritersPrintAsTheyStand) {
  // Written by another editor: a wrapping exit that still carries a destination, a closed edge
  // that names a map, a monster flag the engine ignores.
  MapData m;
  m.mapExits(1).exitKind = 1;
  // Padded to 50 as the parser pads names; otherwise the comparison of whole exits at the end
  // would fail.
  m.mapExits(1).exitMapFile = formats::fixedWidth("north.map", 50);
  m.mapExits(1).exitDestX = 4;
  m.mapExits(1).exitDestY = 5;
  m.mapExits(2).exitMapFile = formats::fixedWidth("south.map", 50);
  m.mapMonsters(3) = 1;
  m.mapMonsters(4) = 2;
  const std::string text = mapSourceText(m).text;
  EXPECT_NE(text.find("exit up 1 north.map 4 5\n"), std::string::npos);
  // Printed with its number 0 because "closed" has no place for a map name and would drop it.
  EXPECT_NE(text.find("exit down 0 south.map\n"), std::string::npos);
  EXPECT_NE(text.find("monsters 3\n"), std::string::npos);
  MapData back = parsed(text);
  EXPECT_EQ(back.mapExits(1), m.mapExits(1));
  EXPECT_EQ(back.mapExits(2), m.mapExits(2));
  // Only a flag of exactly 1 is printed, so the 2 comes back as 0: for such a map the round trip
  // is not exact.
  EXPECT_EQ(back.mapMonsters(4), 0);
}

}  // namespace
