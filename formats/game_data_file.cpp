/*
 * Turns the bytes of game.vek into the game's tables and back, and does the same for the tile
 * list. Nothing in game.vek labels a value, so position alone gives it meaning: the section
 * readers advance one shared TextReader, and each must start exactly where the one before it
 * stopped. The writer walks the editor's answers in that same order, gathers every value as text
 * and encodes the lines last. A change of order or count on one side needs the same change on the
 * other. Tile list lines are proved by running them back through the reader.
 */
#include "formats/game_data_file.h"

#include <vector>

#include "pc/failure.h"

namespace formats {

namespace {

// True when this line, followed by another, reads back as exactly `name` and leaves the next
// line untouched.
bool carriesName(const std::string& line, const std::string& name) {
  // The added line is a marker. If the name's field ends too early, the remainder comes back in
  // place of "next"; if it runs on, "next" is swallowed. Either way the result is false.
  TextReader back(line + "next\r\n");
  return back.readTextField() == name && !back.atEnd() && back.readTextField() == "next" &&
         back.atEnd();
}

}  // namespace

// Names compare exactly, blanks included, so a name padded to 12 characters by the reader differs
// from the same name without its padding.
bool operator==(const ItemRow& a, const ItemRow& b) {
  return a.itemName == b.itemName && a.itemEffect == b.itemEffect;
}
bool operator==(const GearRow& a, const GearRow& b) {
  return a.gearName == b.gearName && a.gearPower == b.gearPower;
}
bool operator==(const MonsterRow& a, const MonsterRow& b) {
  return a.monsterName == b.monsterName && a.monsterHp == b.monsterHp &&
         a.monsterAttack == b.monsterAttack && a.monsterDefense == b.monsterDefense &&
         a.monsterAgility == b.monsterAgility && a.monsterImageFile == b.monsterImageFile;
}

bool operator==(const GameData& a, const GameData& b) {
  return a.gameTitle == b.gameTitle && a.gameAuthor == b.gameAuthor &&
         a.gameVersion == b.gameVersion && a.gameYear == b.gameYear && a.startX == b.startX &&
         a.startY == b.startY && (a.levelMaxHp == b.levelMaxHp) &&
         (a.levelStrength == b.levelStrength) && (a.levelAgility == b.levelAgility) &&
         (a.levelVitality == b.levelVitality) &&
         (a.levelExpToNext == b.levelExpToNext) && a.currencyName == b.currencyName &&
         (a.items == b.items) && (a.weapons == b.weapons) &&
         (a.armors == b.armors) && (a.shields == b.shields) &&
         (a.monsters == b.monsters) && a.startMapFile == b.startMapFile;
}

// ---------------------------------------------------------------------------------------------
// Reading

void checkGameDataMagic(TextReader& in) {
  // The field arrives without its NUL, so it is compared with the 11-character form; the 12-byte
  // form used for writing would not match.
  if (in.readTextField() != GameDataMagic) pc::fail(GameDataMagicFailure);
}

// Like the other section readers, this stores each value as soon as it is read, so a failure
// part-way leaves `data` partly filled.
void readGameHeader(TextReader& in, GameData& data) {
  data.gameTitle = readEncodedText(in);
  data.gameAuthor = readEncodedText(in);
  data.gameVersion = readEncodedText(in);
  data.gameYear = readEncodedText(in);
}

void readStartAndLevels(TextReader& in, GameData& data) {
  data.startX = readEncodedNumber(in);
  data.startY = readEncodedNumber(in);
  for (int level = 1; level <= LevelCount; ++level) {
    data.levelMaxHp(level) = readEncodedNumber(in);
    data.levelStrength(level) = readEncodedNumber(in);
    data.levelAgility(level) = readEncodedNumber(in);
    data.levelVitality(level) = readEncodedNumber(in);
    // Levels 1 to 9 take five lines each in this loop and level 10 takes four. Its fifth must
    // still be consumed after the loop, or the currency name would be read from it.
    if (level < LevelCount) data.levelExpToNext(level) = readEncodedNumber(in);
  }
  // The last level's experience line: there is no level after it, so it is passed over
  // undecoded.
  in.readTextField();
}

void readCurrencyAndItems(TextReader& in, GameData& data) {
  data.currencyName = readEncodedText(in);
  for (int i = 1; i <= ItemCount; ++i) {
    ItemRow& item = data.items(i);
    // "HERB" is held as those four letters and eight blanks.
    item.itemName = fixedWidth(readEncodedText(in), ItemNameWidth);
    item.itemEffect = readEncodedNumber(in);
  }
}

void readGearTables(TextReader& in, GameData& data) {
  // Rows carry no kind: the first five name and power pairs are weapons, the next five armors, the
  // last five shields.
  for (pc::Table<GearRow>* table : {&data.weapons, &data.armors, &data.shields}) {
    for (int i = 1; i <= GearCount; ++i) {
      GearRow& gear = (*table)(i);
      gear.gearName = fixedWidth(readEncodedText(in), GearNameWidth);
      gear.gearPower = readEncodedNumber(in);
    }
  }
}

void readMonstersAndStartMap(TextReader& in, GameData& data) {
  for (int k = 1; k <= MonsterCount; ++k) {
    MonsterRow& m = data.monsters(k);
    m.monsterName = readEncodedText(in);
    m.monsterHp = readEncodedNumber(in);
    m.monsterAttack = readEncodedNumber(in);
    m.monsterDefense = readEncodedNumber(in);
    m.monsterAgility = readEncodedNumber(in);
    m.monsterImageFile = readEncodedText(in);
  }
  data.startMapFile = readEncodedText(in);
}

// The sections fill a local object, so a failure in a later one discards what the earlier ones
// stored.
GameData readGameDataFile(TextReader& in) {
  GameData data;
  checkGameDataMagic(in);
  readGameHeader(in, data);
  readStartAndLevels(in, data);
  readCurrencyAndItems(in, data);
  readGearTables(in, data);
  readMonstersAndStartMap(in, data);
  return data;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string encodedLine(std::string_view text) {
  std::string out;
  writeEncodedLine(out, text);
  return out;
}

std::string gameDataFileBytes(const GameDataAnswers& a) {
  // The 160 values in file order, as texts; numbers as the editor writes them.
  std::vector<std::string> values;
  // The magic is not among the values, hence one less: 4 texts, 2 start numbers, 50 for levels, 1
  // currency, 12 for items, 30 for gear, 60 for monsters and 1 map name make 160.
  values.reserve(GameDataLineCount - 1);
  auto text = [&](const std::string& t) { values.push_back(t); };
  auto number = [&](float v) { values.push_back(trimmedNumberText(v)); };

  text(a.gameTitle);
  text(a.gameAuthor);
  text(a.gameVersion);
  text(a.gameYear);
  number(a.startX);
  number(a.startY);
  for (int level = 1; level <= LevelCount; ++level) {
    number(a.levelMaxHp(level));
    number(a.levelStrength(level));
    number(a.levelAgility(level));
    number(a.levelVitality(level));
    // Level 10 is included although the reader passes over it: without this line every later value
    // would move up one place.
    number(a.levelExpToNext(level));
  }
  text(a.currencyName);
  for (int i = 1; i <= ItemCount; ++i) {
    // Names go out at their typed length; the cut to 12 characters happens only when the file is
    // read.
    text(a.items(i).itemName);
    number(a.items(i).itemEffect);
  }
  for (const pc::Table<GearAnswer>* table : {&a.weapons, &a.armors, &a.shields}) {
    for (int i = 1; i <= GearCount; ++i) {
      text((*table)(i).gearName);
      number((*table)(i).gearPower);
    }
  }
  for (int k = 1; k <= MonsterCount; ++k) {
    const MonsterAnswer& m = a.monsters(k);
    text(m.monsterName);
    number(m.monsterHp);
    number(m.monsterAttack);
    number(m.monsterDefense);
    number(m.monsterAgility);
    text(m.monsterImageFile);
  }
  text(a.startMapFile);

  // Every number has its text before the first line is encoded.
  std::string out = textLine(GameDataMagicBytes);
  for (const std::string& v : values) writeEncodedLine(out, v);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The tile list

pc::Table<std::string> readTileList(TextReader& in) {
  pc::Table<std::string> names(0, TileCount);
  for (int n = 1; n <= TileCount; ++n) names(n) = in.readTextField();
  return names;
}

std::string tileListBytes(const pc::Table<std::string>& names) {
  std::string out;
  for (int n = 1; n <= TileCount; ++n) {
    const std::string& name = names(n);
    // A plain line is the usual form; a name that a plain line would not carry back whole (a
    // comma would split it and shift every later tile) goes in quotes.
    std::string line = textLine(name);
    // For the name "a,b" the plain line gives back only "a", so the quoted form is tried and has
    // to pass the same test.
    if (!carriesName(line, name)) {
      line = quotedRecord({name});
      if (!carriesName(line, name)) pc::fail(pc::failure::IllegalFunctionCall);
    }
    out += line;
  }
  return out;
}

}  // namespace formats
