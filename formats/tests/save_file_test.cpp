/*
 * Checks that a SaveRecord survives saveFileBytes and readSaveFile, and that a save is accepted
 * only for the game whose identity it carries. A save is 27 quoted fields: two header fields
 * stored as plain bytes, four encoded identity texts, then the encoded record. Most tests split a
 * good save with fieldsOf, change or regroup fields, build bytes again with quotedLine and read
 * them through readBytes. The reader compares the first six fields before it decodes a number, so
 * a refused save gives SaveFileFailure even when later fields are bad.
 */
#include "formats/save_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace formats {
namespace {

using testsupport::failureOf;

using namespace std::string_literals;

// The comma, the quotes and the trailing blank would damage a field if the texts were stored
// unencoded; the blank also shows that the version is compared untrimmed.
const GameIdentity kGame{"The Quest, Book 2", "An \"Author\"", "1.0 ", "1996"};

SaveRecord sampleRecord() {
  SaveRecord r;
  // The reader brings gear and player names to 12 characters, so the sample must hold them at that
  // width to compare equal. The map names come back as given, one with its padding to 50 and one
  // without.
  r.prevMap = fixedWidth("town.map", 50);
  r.curMap = "dungeon, level 2.map";
  r.playerX = 20;
  r.playerY = -12;
  r.playerLevel = 10;
  r.playerHp = -32768;
  r.equippedWeapon = {"Long Sword  ", 32767};
  r.equippedShield = {"            ", 0};
  r.equippedArmor = {"Mail, chain ", -7};
  r.playerName = "  Al        ";
  r.playerExperience = 30000;
  r.playerGold = -1;
  for (int i = 1; i <= 6; ++i) r.itemCount(i) = static_cast<int16_t>(i - 1);
  return r;
}

SaveRecord readBytes(const std::string& bytes, const GameIdentity& game = kGame) {
  TextReader in(bytes);
  return readSaveFile(in, game);
}

// The 27 fields of a save file, as the reader sees them.
std::vector<std::string> fieldsOf(const std::string& bytes) {
  // The fields come back still encoded but without their NUL bytes, so the first one is VEKSAVE
  // although the file holds a NUL after VEK.
  TextReader in(bytes);
  std::vector<std::string> f;
  while (!in.atEnd()) f.push_back(in.readTextField());
  return f;
}

// Takes the fields from index from up to, but not including, index to; quotedLine(f, 0, 27) is the
// whole save as one line.
std::string quotedLine(const std::vector<std::string>& fields, size_t from, size_t to) {
  return quotedRecord(std::vector<std::string>(fields.begin() + from, fields.begin() + to));
}

TEST(SaveFile, RoundTripsEveryField) {
  const SaveRecord r = sampleRecord();
  EXPECT_EQ(readBytes(saveFileBytes(kGame, r)), r);
}

TEST(SaveFile, WritesThreeQuotedLines) {
  const std::string bytes = saveFileBytes(kGame, sampleRecord());
  // The 17 bytes are the 8 of the magic and the 3 of the second field, each in quotes and followed
  // by a comma: 8 + 2 + 1 + 3 + 2 + 1.
  EXPECT_EQ(bytes.substr(0, 17), "\"VEK\0SAVE\",\"\x01\0\xff\","s);
  size_t lineEnds = 0;
  // Counting CR LF pairs counts lines, because encoded printable text contains neither byte.
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
    ++lineEnds;
  EXPECT_EQ(lineEnds, 3u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

  const std::vector<std::string> f = fieldsOf(bytes);
  // Indices 0 and 1 are the header, 2 to 5 the identity, 6 and 7 the maps, 8 to 11 the numbers
  // from playerX to playerHp, 12 to 17 three pairs of gear name and value, 18 to 20 the player's
  // name, experience and gold, and 21 to 26 the item counts.
  ASSERT_EQ(f.size(), 27u);
  EXPECT_EQ(f[0], "VEKSAVE");
  EXPECT_EQ(f[1], "\x01\xff");
  EXPECT_EQ(decodeFieldText(f[2]), kGame.gameTitle);
  EXPECT_EQ(decodeFieldText(f[8]), " 20");     // numbers keep the place of their sign
  EXPECT_EQ(decodeFieldText(f[9]), "-12");
  EXPECT_EQ(decodeFieldText(f[16]), "Mail, chain ");
  EXPECT_EQ(decodeFieldText(f[18]), "  Al        ");
  EXPECT_EQ(decodeFieldText(f[21]), " 0");
}

TEST(SaveFile, OnlyTheOrderOfTheFieldsCounts) {
  const SaveRecord r = sampleRecord();
  const std::vector<std::string> f = fieldsOf(saveFileBytes(kGame, r));
  const std::string oneLine = quotedLine(f, 0, 27);
  std::string oneEach;
  // One field to a line, which makes 27 lines; a line end separates quoted fields just as a comma
  // does.
  for (size_t i = 0; i < 27; ++i) oneEach += quotedLine(f, i, i + 1);
  const std::string otherSplit = quotedLine(f, 0, 3) + quotedLine(f, 3, 20) + quotedLine(f, 20, 27);
  for (const std::string& bytes : {oneLine, oneEach, otherSplit}) EXPECT_EQ(readBytes(bytes), r);
}

TEST(SaveFile, EachCheckFailsWith90) {
  const std::vector<std::string> good = fieldsOf(saveFileBytes(kGame, sampleRecord()));
  struct Case {
    size_t field;  // counted from 1
    std::string value;
    int failure;
  };
  const std::vector<Case> cases = {
      {1, "VEKSAVE", 0},  // the NUL was never seen by the reader
      {1, "VEK\0SAVE"s, 0},
      {1, "VEKSAVe", SaveFileFailure},
      {1, "VEKSAVE1", SaveFileFailure},
      {1, "", SaveFileFailure},
      {2, "\x01\0\xff"s, 0},
      {2, "\x01\xfe", SaveFileFailure},
      {2, "\x01", SaveFileFailure},
      {2, "\x01\xff\xff", SaveFileFailure},
      {3, encodeFieldText("The Quest, Book 3"), SaveFileFailure},
      {4, encodeFieldText("An Author"), SaveFileFailure},
      {5, encodeFieldText("1.0"), SaveFileFailure},  // the trailing blank counts
      {6, encodeFieldText("1997"), SaveFileFailure},
      {6, "1996", SaveFileFailure},  // not encoded
  };
  for (const Case& c : cases) {
    std::vector<std::string> f = good;
    f[c.field - 1] = c.value;
    // A number that does not fit shows that the checks come before any decoding.
    f[25] = encodeFieldText("99999");
    // A case marked 0 passes the checks and then runs into the 99999 in item count 5, which gives
    // Overflow. A refused case must stop before reaching it.
    const int expected = c.failure ? c.failure : pc::failure::Overflow;
    EXPECT_EQ(failureOf([&] { readBytes(quotedLine(f, 0, 27)); }), expected)
        << c.field << " " << c.value;
  }
}

TEST(SaveFile, ASaveOfAnotherGameIsRefused) {
  const std::string bytes = saveFileBytes(kGame, sampleRecord());
  for (int which = 0; which < 4; ++which) {
    GameIdentity other = kGame;
    // Pointers to the four texts let the loop change one at a time, so a comparison that skipped
    // any of them would be noticed.
    std::string* texts[] = {&other.gameTitle, &other.gameAuthor, &other.gameVersion,
                            &other.gameYear};
    *texts[which] += "x";
    EXPECT_EQ(failureOf([&] { readBytes(bytes, other); }), SaveFileFailure) << which;
  }
  // An identity taken out of a full GameData must open the same save as one built by hand.
  GameData sameIdentity;
  sameIdentity.gameTitle = kGame.gameTitle;
  sameIdentity.gameAuthor = kGame.gameAuthor;
  sameIdentity.gameVersion = kGame.gameVersion;
  sameIdentity.gameYear = kGame.gameYear;
  EXPECT_EQ(readBytes(bytes, gameIdentity(sameIdentity)), sampleRecord());
}

TEST(SaveFile, FewerThan27FieldsFailWithInputPastEnd) {
  EXPECT_EQ(failureOf([] { readBytes(""); }), pc::failure::InputPastEndOfFile);
  const std::vector<std::string> f = fieldsOf(saveFileBytes(kGame, sampleRecord()));
  // 26 fields pass the identity checks, but the last item count is missing.
  EXPECT_EQ(failureOf([&] { readBytes(quotedLine(f, 0, 26)); }), pc::failure::InputPastEndOfFile);
}

TEST(SaveFile, NamesAreCutOrPaddedTo12) {
  std::vector<std::string> f = fieldsOf(saveFileBytes(kGame, sampleRecord()));
  // The cut counts characters, not words: the first 12 of this name end in the middle of "the".
  f[12] = encodeFieldText("Excalibur the Great");
  f[18] = encodeFieldText("Bo");
  const SaveRecord r = readBytes(quotedLine(f, 0, 27));
  EXPECT_EQ(r.equippedWeapon.gearName, "Excalibur th");
  EXPECT_EQ(r.playerName, "Bo          ");

  // The same widths must hold when the record in memory has names that are too short or too long.
  SaveRecord shortNames = sampleRecord();
  shortNames.playerName = "Bo";
  shortNames.equippedArmor.gearName = "Plate armour, heavy";
  const SaveRecord back = readBytes(saveFileBytes(kGame, shortNames));
  EXPECT_EQ(back.playerName, "Bo          ");
  EXPECT_EQ(back.equippedArmor.gearName, "Plate armour");
}

TEST(SaveFile, WritesNothingForATextThatCannotBeEncoded) {
  SaveRecord r = sampleRecord();
  // Characters above 127 have no code, so the call fails and returns no bytes, whether the text
  // belongs to the record or to the identity.
  r.curMap = "ch\xe2teau.map";
  EXPECT_EQ(failureOf([&] { saveFileBytes(kGame, r); }), pc::failure::IllegalFunctionCall);
  GameIdentity g = kGame;
  g.gameYear = "\xb0";
  EXPECT_EQ(failureOf([&] { saveFileBytes(g, sampleRecord()); }),
            pc::failure::IllegalFunctionCall);
}

}  // namespace
}  // namespace formats
