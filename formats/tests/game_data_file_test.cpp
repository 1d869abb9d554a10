/*
 * Checks the game data file and the tile list by writing sample answers, reading them back and
 * damaging single lines in between. Answers hold numbers as floats and the file holds them as
 * text; they become 16-bit values only on reading, so rounding and overflow are tested there and
 * not in the writer. The section readers share one TextReader and depend on being called in file
 * order. Line vectors count from 0, so line n of the file is lines[n - 1].
 */
#include "formats/game_data_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace formats {
namespace {

using testsupport::crlfLines;
using testsupport::failureOf;

using namespace std::string_literals;

// Undoes crlfLines, so a test can split a good file, change or drop one line and read the result.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Every value different, so that a value read into the wrong place shows.
GameDataAnswers sampleAnswers() {
  GameDataAnswers a;
  // The comma here and the blanks around the author's name would be lost under the plain field
  // rule, so they show that the encoding protects them.
  a.gameTitle = "The Quest, Book 2";
  a.gameAuthor = "  An Author  ";
  a.gameVersion = "1.0";
  a.gameYear = "1996";
  a.startX = 3;
  a.startY = 11;
  for (int level = 1; level <= 10; ++level) {
    a.levelMaxHp(level) = 20.0f * level;
    a.levelStrength(level) = 2.0f * level + 1;
    a.levelAgility(level) = 3.0f * level;
    a.levelVitality(level) = -1.0f * level;
    // Level 10 has no next level; the table that is read back ends at 9.
    if (level < 10) a.levelExpToNext(level) = 100.0f * level;
  }
  a.currencyName = "gold";
  for (int i = 1; i <= 6; ++i) a.items(i) = {"item" + std::to_string(i), static_cast<float>(i % 3)};
  const char* kinds[] = {"sword", "mail", "buckler"};
  // The power is 10 * k + i: weapons get 1 to 5, armors 11 to 15 and shields 21 to 25, so a mix-up
  // between the tables shows.
  int k = 0;
  for (pc::Table<GearAnswer>* t : {&a.weapons, &a.armors, &a.shields}) {
    for (int i = 1; i <= 5; ++i)
      (*t)(i) = {kinds[k] + std::to_string(i), static_cast<float>(10 * k + i)};
    ++k;
  }
  // One number of each monster is negative, so a lost sign shows as well.
  for (int m = 1; m <= 10; ++m)
    a.monsters(m) = {"monster number " + std::to_string(m), 30.0f + m, 4.0f + m, -2.0f - m,
                     7.0f * m, "foe" + std::to_string(m) + ".vmi"};
  a.startMapFile = "start.map";
  return a;
}

// Input left after the last line goes unnoticed here; tests that care about it keep their own
// TextReader.
GameData readBytes(const std::string& bytes) {
  TextReader in(bytes);
  return readGameDataFile(in);
}

TEST(GameDataFile, WritesTheMagicAnd160EncodedLines) {
  const GameDataAnswers a = sampleAnswers();
  const std::vector<std::string> lines = crlfLines(gameDataFileBytes(a));
  ASSERT_EQ(lines.size(), 161u);
  EXPECT_EQ(lines[0], "VEK\0GaMe.VeK"s);
  EXPECT_EQ(decodeFieldText(lines[1]), a.gameTitle);
  EXPECT_EQ(decodeFieldText(lines[2]), a.gameAuthor);  // blanks at both ends kept
  EXPECT_EQ(decodeFieldText(lines[5]), "3");
  EXPECT_EQ(decodeFieldText(lines[57]), "gold");
  EXPECT_EQ(decodeFieldText(lines[160]), "start.map");
  // Level 10's experience is never asked: line 57 holds the encoded text 0.
  EXPECT_EQ(lines[56], encodeFieldText("0"));
}

TEST(GameDataFile, WritesNumbersAsTheirShortestText) {
  // A fraction below 1 has no zero before the point, and a number that needs more than seven
  // digits is rounded and given an exponent.
  const std::vector<std::pair<float, std::string>> cases = {
      {25, "25"}, {-3, "-3"}, {1.5f, "1.5"}, {0.5f, ".5"}, {0, "0"}, {12345678, "1.234568E+07"}};
  for (const auto& [value, text] : cases) {
    GameDataAnswers a = sampleAnswers();
    a.monsters(4).monsterDefense = value;
    // Monster 4's defence is line 101 + 3 * 6 + 3.
    EXPECT_EQ(decodeFieldText(crlfLines(gameDataFileBytes(a))[100 + 18 + 3]), text) << value;
  }
}

TEST(GameDataFile, ReadsBackWhatTheEditorWrote) {
  const GameDataAnswers a = sampleAnswers();
  const GameData d = readBytes(gameDataFileBytes(a));
  EXPECT_EQ(d.gameTitle, a.gameTitle);
  EXPECT_EQ(d.gameAuthor, a.gameAuthor);
  EXPECT_EQ(d.gameVersion, a.gameVersion);
  EXPECT_EQ(d.gameYear, a.gameYear);
  EXPECT_EQ(d.startX, 3);
  EXPECT_EQ(d.startY, 11);
  for (int level = 1; level <= 10; ++level) {
    EXPECT_EQ(d.levelMaxHp(level), 20 * level);
    EXPECT_EQ(d.levelStrength(level), 2 * level + 1);
    EXPECT_EQ(d.levelAgility(level), 3 * level);
    EXPECT_EQ(d.levelVitality(level), -level);
    if (level < 10) {
      EXPECT_EQ(d.levelExpToNext(level), 100 * level);
    }
  }
  // The file has a line for level 10's experience, but the reader keeps no place for it.
  EXPECT_EQ(d.levelExpToNext.hi(), 9);
  EXPECT_EQ(d.currencyName, "gold");
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(d.items(i), (ItemRow{fixedWidth("item" + std::to_string(i), 12), int16_t(i % 3)}));
  // Names come back padded to 12 characters, and powers as whole numbers.
  EXPECT_EQ(d.weapons(2), (GearRow{"sword2      ", 2}));
  EXPECT_EQ(d.armors(5), (GearRow{"mail5       ", 15}));
  EXPECT_EQ(d.shields(1), (GearRow{"buckler1    ", 21}));
  for (int m = 1; m <= 10; ++m) {
    const MonsterRow expected{"monster number " + std::to_string(m), int16_t(30 + m),
                              int16_t(4 + m),  int16_t(-2 - m),
                              int16_t(7 * m),  "foe" + std::to_string(m) + ".vmi"};
    EXPECT_EQ(d.monsters(m), expected) << m;
  }
  EXPECT_EQ(d.startMapFile, "start.map");
  // Element 0 of every table holds nothing.
  EXPECT_EQ(d.items(0), ItemRow{});
  EXPECT_EQ(d.monsters(0), MonsterRow{});
  EXPECT_EQ(d.levelMaxHp(0), 0);
}

TEST(GameDataFile, RoundsNumbersHalfToEven) {
  // A half goes to the even neighbour: 1.5 and 2.5 both give 2, and 0.5 gives 0. The last two
  // cases are the ends of the 16-bit range and must still pass.
  const std::vector<std::pair<float, int16_t>> cases = {
      {1.5f, 2}, {2.5f, 2}, {0.5f, 0}, {-2.5f, -2}, {3.49f, 3}, {32767, 32767}, {-32768, -32768}};
  for (const auto& [answer, stored] : cases) {
    GameDataAnswers a = sampleAnswers();
    // The answer goes into two sections of the file, so both are held to the same rounding.
    a.startX = answer;
    a.shields(3).gearPower = answer;
    const GameData d = readBytes(gameDataFileBytes(a));
    EXPECT_EQ(d.startX, stored) << answer;
    EXPECT_EQ(d.shields(3).gearPower, stored) << answer;
  }
}

TEST(GameDataFile, NumbersBeyond16BitsFailWithOverflow) {
  // The first two lie one step outside the range on either side. 12345678 is written as
  // 1.234568E+07, so the exponent has to be understood before the overflow can be seen.
  for (float answer : {32768.0f, -32769.0f, 12345678.0f, 1e20f}) {
    GameDataAnswers a = sampleAnswers();
    a.monsters(10).monsterHp = answer;
    // Written outside failureOf: the writer accepts these numbers, and the failure has to come
    // from the reading.
    const std::string bytes = gameDataFileBytes(a);
    EXPECT_EQ(failureOf([&] { readBytes(bytes); }), pc::failure::Overflow) << answer;
  }
}

TEST(GameDataFile, CutsItemAndGearNamesButKeepsMonsterNamesWhole) {
  GameDataAnswers a = sampleAnswers();
  a.items(1).itemName = "Healing Potion!";  // 15 characters
  a.items(2).itemName = "Key";
  // The cut falls after 12 characters, here exactly at the end of a word; the monster name below
  // has 15 and stays whole.
  a.armors(4).gearName = "Dragon Scale Armor";
  a.monsters(2).monsterName = "Ancient Serpent";
  a.monsters(2).monsterImageFile = "a very long image file name.vmi";
  const GameData d = readBytes(gameDataFileBytes(a));
  EXPECT_EQ(d.items(1).itemName, "Healing Poti");
  EXPECT_EQ(d.items(2).itemName, "Key         ");
  EXPECT_EQ(d.armors(4).gearName, "Dragon Scale");
  EXPECT_EQ(d.monsters(2).monsterName, "Ancient Serpent");
  EXPECT_EQ(d.monsters(2).monsterImageFile, "a very long image file name.vmi");
}

TEST(GameDataFile, Line57MayHoldAnything) {
  const std::string good = gameDataFileBytes(sampleAnswers());
  const GameData expected = readBytes(good);
  // The line has to be there, because the lines after it are found by counting, but its content
  // has no effect. 1E+99 would overflow if it were converted to a 16-bit number.
  for (const std::string& junk : {""s, "not a number"s, "\x01\x02\x7f"s, "\xff\xfe"s, "1E+99"s}) {
    std::vector<std::string> lines = crlfLines(good);
    lines[56] = junk;
    EXPECT_EQ(readBytes(joinLines(lines)), expected) << junk;
  }
}

TEST(GameDataFile, ReadsExactly161LinesAndNothingAfter) {
  const std::string good = gameDataFileBytes(sampleAnswers());
  TextReader exact(good);
  readGameDataFile(exact);
  // The read consumes the final line end too, and does not look for more.
  EXPECT_TRUE(exact.atEnd());

  TextReader longer(good + "extra line\r\nmore\r\n");
  const GameData d = readGameDataFile(longer);
  EXPECT_EQ(d, readBytes(good));
  // The next read starts right behind the start map, so the extra line is still there in full.
  EXPECT_EQ(longer.readTextField(), "extra line");
}

TEST(GameDataFile, SectionReadersEachTakeTheirOwnLines) {
  const GameDataAnswers a = sampleAnswers();
  // Each section reader stops at the first line of the next section. Looking at that line consumes
  // it, so each probe starts over with a new reader and repeats the earlier sections in order.
  TextReader in(gameDataFileBytes(a));
  GameData d;
  checkGameDataMagic(in);
  readGameHeader(in, d);
  EXPECT_EQ(decodeFieldText(in.readTextField()), "3");  // line 6, the start column
  TextReader again(gameDataFileBytes(a));
  checkGameDataMagic(again);
  readGameHeader(again, d);
  readStartAndLevels(again, d);
  EXPECT_EQ(decodeFieldText(again.readTextField()), "gold");  // line 58
  TextReader third(gameDataFileBytes(a));
  checkGameDataMagic(third);
  readGameHeader(third, d);
  readStartAndLevels(third, d);
  readCurrencyAndItems(third, d);
  readGearTables(third, d);
  EXPECT_EQ(decodeFieldText(third.readTextField()), "monster number 1");  // line 101
}

TEST(GameDataFile, ChecksTheMagicExactly) {
  const std::string rest = gameDataFileBytes(sampleAnswers()).substr(14);
  // Letter case and length both count. The empty magic is a blank line, which reads as an empty
  // field and so fails the comparison, not the reading.
  const std::vector<std::pair<std::string, int>> cases = {
      {"VEK\0GaMe.VeK"s, 0},
      {"VEKGaMe.VeK", 0},       // NUL bytes are dropped anyway
      {"  VEKGaMe.VeK", 0},     // leading blanks are skipped by the field rule
      {"VEKGAME.VEK", GameDataMagicFailure},
      {"VEK\0GaMe.VeK!"s, GameDataMagicFailure},
      {"VEKGaMe", GameDataMagicFailure},
      {"", GameDataMagicFailure},
  };
  for (const auto& c : cases) {
    const std::string& magic = c.first;
    EXPECT_EQ(failureOf([&] { readBytes(magic + "\r\n" + rest); }), c.second) << magic;
  }
}

TEST(GameDataFile, AShortFileFailsWithInputPastEnd) {
  // With no line at all the reading fails before there is a magic to compare.
  EXPECT_EQ(failureOf([] { readBytes(""); }), pc::failure::InputPastEndOfFile);
  // The magic alone: the failure comes on line 2.
  TextReader magicOnly("VEK\0GaMe.VeK\r\n"s);
  checkGameDataMagic(magicOnly);
  GameData d;
  EXPECT_EQ(failureOf([&] { readGameHeader(magicOnly, d); }), pc::failure::InputPastEndOfFile);
  // Cut after line 160: the start map is missing.
  std::vector<std::string> lines = crlfLines(gameDataFileBytes(sampleAnswers()));
  lines.pop_back();
  EXPECT_EQ(failureOf([&] { readBytes(joinLines(lines)); }), pc::failure::InputPastEndOfFile);
}

TEST(GameDataFile, ANumberLineWithoutANumberReadsAsZero) {
  std::vector<std::string> lines = crlfLines(gameDataFileBytes(sampleAnswers()));
  // A number line must be present but need not hold a number: an empty text and a word both give 0
  // without a failure.
  lines[5] = encodeFieldText("");        // start column
  lines[6] = encodeFieldText("twelve");  // start row
  const GameData d = readBytes(joinLines(lines));
  EXPECT_EQ(d.startX, 0);
  EXPECT_EQ(d.startY, 0);
}

TEST(GameDataFile, WritesNothingForAnAnswerThatCannotBeEncoded) {
  GameDataAnswers a = sampleAnswers();
  a.startMapFile = "map\xe9.map";  // the last value: encoding still comes before any byte
  EXPECT_EQ(failureOf([&] { gameDataFileBytes(a); }), pc::failure::IllegalFunctionCall);
  EXPECT_EQ(failureOf([] { encodedLine("caf\xe9"); }), pc::failure::IllegalFunctionCall);
  // An empty text encodes to nothing, which leaves a bare line end.
  EXPECT_EQ(encodedLine(""), "\r\n");
}

TEST(TileList, ReadsTenFieldsAndACommaShiftsTheNames) {
  // The comma splits the second line into two names and moves the later ones down by one. The
  // blank line still counts as a name, and blanks around a name are dropped. That makes 12 fields,
  // of which j and k stay unread.
  const std::string bytes =
      "grass.vtl\r\nrock,wall.vtl\r\n\r\n  water.vtl  \r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\n";
  TextReader in(bytes);
  const pc::Table<std::string> names = readTileList(in);
  const std::vector<std::string> expected = {"grass.vtl", "rock", "wall.vtl", "", "water.vtl",
                                             "e",         "f",    "g",        "h", "i"};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(names(n), expected[n - 1]) << n;
  EXPECT_EQ(names(0), "");
  EXPECT_EQ(in.readTextField(), "j");  // the last lines are left unread
}

TEST(TileList, FewerThanTenNamesFailWithInputPastEnd) {
  TextReader in("a\r\nb\r\nc\r\n");
  EXPECT_EQ(failureOf([&] { readTileList(in); }), pc::failure::InputPastEndOfFile);
}

pc::Table<std::string> tileNames(const std::vector<std::string>& list) {
  pc::Table<std::string> names(0, 10);
  // The list counts from 0 and the table from 1, and the list must hold ten names. Element 0 stays
  // empty.
  for (int n = 1; n <= 10; ++n) names(n) = list[static_cast<size_t>(n - 1)];
  return names;
}

TEST(TileList, WritesTenPlainLines) {
  const auto names = tileNames({"grass.vtl", "rock.vtl", "", "d", "e", "f", "g", "h", "i", "j"});
  EXPECT_EQ(tileListBytes(names),
            "grass.vtl\r\nrock.vtl\r\n\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\n");
}

TEST(TileList, QuotesNamesThatAPlainLineWouldDamage) {
  const auto names = tileNames(
      {"rock,wall.vtl", " lead.vtl", "trail.vtl ", "\ttab.vtl", "a\"b.vtl", "e", "", "h", "i", "j"});
  const std::string bytes = tileListBytes(names);
  // 13 characters, two quotes and the line end make 17. The other names are held only to the round
  // trip, not to a particular form.
  EXPECT_EQ(bytes.substr(0, 17), "\"rock,wall.vtl\"\r\n");
  TextReader in(bytes);
  const pc::Table<std::string> back = readTileList(in);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(back(n), names(n)) << n;
  EXPECT_TRUE(in.atEnd());
}

TEST(TileList, RefusesANameNoLineCanCarry) {
  // The first needs quotes for its comma, yet its own quote would end the quoted field. A NUL is
  // dropped on reading, and 0x1A ends the text.
  for (const std::string& bad : {"\"quoted,comma"s, "nul\0inside"s, "end\x1aof"s}) {
    auto names = tileNames({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    names(7) = bad;
    EXPECT_EQ(failureOf([&] { tileListBytes(names); }), pc::failure::IllegalFunctionCall) << bad;
  }
}

}  // namespace
}  // namespace formats
