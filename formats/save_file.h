// The save file: three lines of quoted, comma-separated fields, 27 in all. Fields 1 and 2 are
// the magic and a marker, written as they are; fields 3 to 27 are encoded: the game's identity,
// the previous and current map and the player's state. Only the order of the fields counts to
// the reader, not how they are spread over lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/game_data_file.h"
#include "formats/text_rules.h"
#include "pc/checked.h"

namespace formats {

constexpr std::string_view SaveMagicBytes{"VEK\0SAVE", 8};
constexpr std::string_view SaveMagic = "VEKSAVE";
constexpr std::string_view SaveMarkerBytes{"\x01\0\xFF", 3};
constexpr std::string_view SaveMarker{"\x01\xFF", 2};
// Raised for a save file that is not one, or not one of the running game.
constexpr int SaveFileFailure = 90;
constexpr int SaveFieldCount = 27;
// The player's name and the gear names are kept at this width.
constexpr size_t SaveNameWidth = 12;

// The four texts that tie a save file to its game.
struct GameIdentity {
  std::string gameTitle;
  std::string gameAuthor;
  std::string gameVersion;
  std::string gameYear;
};

GameIdentity gameIdentity(const GameData& data);

// The player's state as saved.
struct SaveRecord {
  std::string prevMap;
  std::string curMap;
  int16_t playerX = 0;
  int16_t playerY = 0;
  int16_t playerLevel = 0;
  int16_t playerHp = 0;
  GearRow equippedWeapon;  // names 12 characters once read
  GearRow equippedShield;
  GearRow equippedArmor;
  std::string playerName;  // 12 characters once read
  int16_t playerExperience = 0;
  int16_t playerGold = 0;
  pc::Table<int16_t> itemCount{0, ItemCount};  // the count of each item
};

bool operator==(const SaveRecord& a, const SaveRecord& b);
inline bool operator!=(const SaveRecord& a, const SaveRecord& b) { return !(a == b); }

// The file's bytes. Numbers are written with the place of their sign, names cut or padded to 12.
// Every field is encoded before the first byte exists: failure 5 for a character above 127
// leaves nothing to write.
std::string saveFileBytes(const GameIdentity& game, const SaveRecord& record);

// Reads 27 fields (failure 62 when fewer), then checks, in this order, each failing with
// SaveFileFailure: the magic, the marker, the four identity texts against `game`. Only then are
// the fields decoded (failure 6 for a number beyond 16 bits); nothing is returned unless all of
// it succeeded.
SaveRecord readSaveFile(TextReader& in, const GameIdentity& game);

}  // namespace formats
