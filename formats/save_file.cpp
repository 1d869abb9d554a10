/*
 * Turns the player's state into the bytes of a save file and back. The writer encodes 25 of the 27
 * fields and groups them in records of 8, 10 and 9 fields; the reader collects all fields raw,
 * compares the first six with the magic, the marker and the running game, and then decodes the
 * others. Both sides know a field by its place alone, so the order in the writer and the numbers
 * in the reader must change together.
 */
#include "formats/save_file.h"

#include <vector>

#include "pc/failure.h"

namespace formats {

namespace {

std::string encodedNumber(int16_t value) { return encodeFieldText(numberText(value)); }
// The padding comes before the encoding, so the blanks are encoded along with the name.
std::string encodedName(const std::string& name) {
  return encodeFieldText(fixedWidth(name, SaveNameWidth));
}

}  // namespace

GameIdentity gameIdentity(const GameData& data) {
  return GameIdentity{data.gameTitle, data.gameAuthor, data.gameVersion, data.gameYear};
}

bool operator==(const SaveRecord& a, const SaveRecord& b) {
  return a.itemCount == b.itemCount && a.prevMap == b.prevMap && a.curMap == b.curMap && a.playerX == b.playerX &&
         a.playerY == b.playerY && a.playerLevel == b.playerLevel && a.playerHp == b.playerHp &&
         a.equippedWeapon == b.equippedWeapon && a.equippedShield == b.equippedShield &&
         a.equippedArmor == b.equippedArmor && a.playerName == b.playerName &&
         a.playerExperience == b.playerExperience && a.playerGold == b.playerGold;
}

std::string saveFileBytes(const GameIdentity& game, const SaveRecord& r) {
  // The two constants carry their length, so their NUL bytes reach the file; the reader compares
  // with the forms that have none.
  const std::vector<std::string> first = {
      std::string(SaveMagicBytes),         std::string(SaveMarkerBytes),
      encodeFieldText(game.gameTitle),     encodeFieldText(game.gameAuthor),
      encodeFieldText(game.gameVersion),   encodeFieldText(game.gameYear),
      encodeFieldText(r.prevMap),          encodeFieldText(r.curMap)};
  const std::vector<std::string> second = {
      encodedNumber(r.playerX),          encodedNumber(r.playerY),
      encodedNumber(r.playerLevel),      encodedNumber(r.playerHp),
      encodedName(r.equippedWeapon.gearName), encodedNumber(r.equippedWeapon.gearPower),
      encodedName(r.equippedShield.gearName), encodedNumber(r.equippedShield.gearPower),
      encodedName(r.equippedArmor.gearName),  encodedNumber(r.equippedArmor.gearPower)};
  std::vector<std::string> third = {encodedName(r.playerName), encodedNumber(r.playerExperience),
                                    encodedNumber(r.playerGold)};
  for (int i = 1; i <= ItemCount; ++i) third.push_back(encodedNumber(r.itemCount(i)));

  return quotedRecord(first) + quotedRecord(second) + quotedRecord(third);
}

SaveRecord readSaveFile(TextReader& in, const GameIdentity& game) {
  // All fields are read before the first check, so a short file fails as such even when its magic
  // is wrong too.
  std::vector<std::string> f(SaveFieldCount + 1);  // f[1] to f[27], as the fields are counted
  for (int i = 1; i <= SaveFieldCount; ++i) f[i] = in.readTextField();

  // These decode a field only when called, so a number beyond 16 bits cannot fail ahead of the
  // checks.
  auto text = [&](int i) { return decodeFieldText(f[i]); };
  auto number = [&](int i) { return textToInt16(text(i)); };
  auto name = [&](int i) { return fixedWidth(text(i), SaveNameWidth); };

  if (f[1] != SaveMagic) pc::fail(SaveFileFailure);
  if (f[2] != SaveMarker) pc::fail(SaveFileFailure);
  if (text(3) != game.gameTitle || text(4) != game.gameAuthor || text(5) != game.gameVersion ||
      text(6) != game.gameYear)
    pc::fail(SaveFileFailure);

  SaveRecord r;
  r.prevMap = text(7);
  r.curMap = text(8);
  r.playerX = number(9);
  r.playerY = number(10);
  r.playerLevel = number(11);
  r.playerHp = number(12);
  r.equippedWeapon = GearRow{name(13), number(14)};
  r.equippedShield = GearRow{name(15), number(16)};
  r.equippedArmor = GearRow{name(17), number(18)};
  r.playerName = name(19);
  r.playerExperience = number(20);
  r.playerGold = number(21);
  // Item 1 is field 22 and item 6 is field 27, the last.
  for (int i = 1; i <= ItemCount; ++i) r.itemCount(i) = number(21 + i);
  return r;
}

}  // namespace formats
