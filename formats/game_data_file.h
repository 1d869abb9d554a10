// The game data file (game.vek) and the tile list (tile.lst).
//
// game.vek is 161 lines, one value a line: the plain magic, then 160 values passed through the
// field codec. The engine reads it section by section through the five readers below, in their
// order; the game data editor writes it from its answers with gameDataFileBytes.
// tile.lst is ten plain lines, the file names of tiles 1 to 10.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_rules.h"
#include "pc/checked.h"

namespace formats {

// The magic as written (with its NUL) and as every reader sees it (NUL dropped).
constexpr std::string_view GameDataMagicBytes{"VEK\0GaMe.VeK", 12};
constexpr std::string_view GameDataMagic = "VEKGaMe.VeK";
// Raised when the first line of game.vek is not the magic.
constexpr int GameDataMagicFailure = 77;
constexpr int GameDataLineCount = 161;
// The fields of the tile list.
constexpr int TileListFieldCount = 10;

// Item names and gear names are kept at this width, cut or padded with blanks.
constexpr size_t ItemNameWidth = 12;
constexpr size_t GearNameWidth = 12;

constexpr int16_t ItemEffectHeal = 1;
constexpr int16_t ItemEffectPlain = 2;

// The sizes of the game's tables, each indexed from 1.
constexpr int LevelCount = 10;
constexpr int ItemCount = 6;
constexpr int GearCount = 5;  // in each of the three gear tables
constexpr int MonsterCount = 10;
constexpr int TileCount = 10;  // the names of tile.lst, the tiles of the maps

// The three kinds of gear, as a map's gear event names them.
constexpr int16_t GearWeapon = 1;
constexpr int16_t GearArmor = 2;
constexpr int16_t GearShield = 3;

struct ItemRow {
  std::string itemName;  // 12 characters once read
  int16_t itemEffect = 0;
};

struct GearRow {
  std::string gearName;  // 12 characters once read
  int16_t gearPower = 0;
};

struct MonsterRow {
  std::string monsterName;  // whole, as read
  int16_t monsterHp = 0;
  int16_t monsterAttack = 0;
  int16_t monsterDefense = 0;
  int16_t monsterAgility = 0;
  std::string monsterImageFile;  // whole, as read
};

bool operator==(const ItemRow& a, const ItemRow& b);
bool operator==(const GearRow& a, const GearRow& b);
bool operator==(const MonsterRow& a, const MonsterRow& b);
inline bool operator!=(const ItemRow& a, const ItemRow& b) { return !(a == b); }
inline bool operator!=(const GearRow& a, const GearRow& b) { return !(a == b); }
inline bool operator!=(const MonsterRow& a, const MonsterRow& b) { return !(a == b); }

// The game's tables as the engine holds them. Tables are indexed from 1; element 0 holds nothing.
struct GameData {
  std::string gameTitle;
  std::string gameAuthor;
  std::string gameVersion;
  std::string gameYear;
  int16_t startX = 0;  // the new game's player column and row
  int16_t startY = 0;
  pc::Table<int16_t> levelMaxHp{0, LevelCount};
  pc::Table<int16_t> levelStrength{0, LevelCount};
  pc::Table<int16_t> levelAgility{0, LevelCount};
  pc::Table<int16_t> levelVitality{0, LevelCount};
  pc::Table<int16_t> levelExpToNext{0, LevelCount - 1};  // there is no level after the last
  std::string currencyName;
  pc::Table<ItemRow> items{0, ItemCount};
  pc::Table<GearRow> weapons{0, GearCount};
  pc::Table<GearRow> armors{0, GearCount};
  pc::Table<GearRow> shields{0, GearCount};
  pc::Table<MonsterRow> monsters{0, MonsterCount};
  std::string startMapFile;
};

bool operator==(const GameData& a, const GameData& b);
inline bool operator!=(const GameData& a, const GameData& b) { return !(a == b); }

// Reads line 1 and raises GameDataMagicFailure unless it is exactly GameDataMagic.
void checkGameDataMagic(TextReader& in);
// The section readers, called in this order after the magic. Each reads its lines from `in`
// (failure 62 when the file ends early, 6 for a number that does not fit 16 bits) and stores them.
void readGameHeader(TextReader& in, GameData& data);           // lines 2-5
void readStartAndLevels(TextReader& in, GameData& data);       // lines 6-57
void readCurrencyAndItems(TextReader& in, GameData& data);     // lines 58-70
void readGearTables(TextReader& in, GameData& data);           // lines 71-100
void readMonstersAndStartMap(TextReader& in, GameData& data);  // lines 101-161
// The magic and the five sections in one call; nothing is returned unless all of it was read.
GameData readGameDataFile(TextReader& in);

// What the game data editor holds: texts as typed, numbers as single-precision answers.
struct ItemAnswer {
  std::string itemName;
  float itemEffect = 0;
};
struct GearAnswer {
  std::string gearName;
  float gearPower = 0;
};
struct MonsterAnswer {
  std::string monsterName;
  float monsterHp = 0;
  float monsterAttack = 0;
  float monsterDefense = 0;
  float monsterAgility = 0;
  std::string monsterImageFile;
};

struct GameDataAnswers {
  std::string gameTitle;
  std::string gameAuthor;
  std::string gameVersion;
  std::string gameYear;
  float startX = 0;
  float startY = 0;
  pc::Table<float> levelMaxHp{0, LevelCount};
  pc::Table<float> levelStrength{0, LevelCount};
  pc::Table<float> levelAgility{0, LevelCount};
  pc::Table<float> levelVitality{0, LevelCount};
  pc::Table<float> levelExpToNext{0, LevelCount};  // the last level's is never asked and stays 0
  std::string currencyName;
  pc::Table<ItemAnswer> items{0, ItemCount};
  pc::Table<GearAnswer> weapons{0, GearCount};
  pc::Table<GearAnswer> armors{0, GearCount};
  pc::Table<GearAnswer> shields{0, GearCount};
  pc::Table<MonsterAnswer> monsters{0, MonsterCount};
  std::string startMapFile;
};

// One value of game.vek: the text encoded, then CR LF. Failure 5 for a character above 127.
std::string encodedLine(std::string_view text);
// The whole game.vek: the plain magic line, then the 160 encoded lines, numbers as their
// shortest decimal text. Everything is encoded before the first byte is produced, so a failure
// (5 for a character above 127, 6 for a number with no text) leaves nothing to write.
std::string gameDataFileBytes(const GameDataAnswers& answers);

// The ten tile file names, read field by field (a comma inside a line starts the next name).
// Element 0 holds nothing.
pc::Table<std::string> readTileList(TextReader& in);
// tile.lst from names(1) to names(10): one line each, written so that readTileList gives every
// name back unchanged. A name that a plain line would not give back whole (a comma, which would
// split it and shift every later name; blanks at its ends; a tab at its start; a CR or LF) is
// written in double quotes. A name that no line gives back (a NUL, a byte 26, or a double quote
// where quotes are needed) is failure 5, and nothing is produced.
std::string tileListBytes(const pc::Table<std::string>& names);

}  // namespace formats
