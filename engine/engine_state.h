// The engine's one block of shared data. It lives from the program's start to its end and every
// engine routine reads and writes it through the Engine it is handed; there are no globals.
// At start every number is 0, every text empty, every fixed-width name NUL bytes.
#pragma once

#include <cstdint>
#include <string>

#include "formats/game_data_file.h"
#include "formats/image_files.h"
#include "formats/map_file.h"
#include "formats/save_file.h"
#include "pc/checked.h"
#include "pc/display.h"
#include "pc/machine.h"

namespace engine {

// The engine's yes/no flags use 1 for yes and -2 for no.
constexpr int16_t Yes = 1;
constexpr int16_t No = -2;

using formats::EventTextCount;
using formats::ItemCount;
using formats::MapColumns;
using formats::MapEventCount;
using formats::MapExitCount;
using formats::MapRows;
using formats::MonsterCount;
using formats::TileCount;
using formats::TileSize;
using formats::WarpPointCount;

// errorContext values: what the engine is doing when a failure strikes.
namespace context {
constexpr int16_t None = 0;
constexpr int16_t GameData = 78;
constexpr int16_t TileList = 79;
constexpr int16_t PlayerSprite = 82;
constexpr int16_t MapFile = 84;
constexpr int16_t Video = 88;
}  // namespace context

// The engine's own failure numbers (bad magics, a save of another game).
namespace failure {
constexpr int BadGameData = formats::GameDataMagicFailure;
constexpr int BadTile = formats::TileMagicFailure;
constexpr int BadSprite = formats::SpriteMagicFailure;
constexpr int BadMonsterImage = formats::MonsterImageMagicFailure;
constexpr int BadSave = formats::SaveFileFailure;
}  // namespace failure

struct PlayerState {
  int16_t playerX = 0, playerY = 0;
  int16_t playerLevel = 0;
  int16_t playerStrength = 0, playerAttack = 0, playerAgility = 0, playerVitality = 0,
          playerDefense = 0;
  formats::GearRow equippedWeapon{std::string(formats::GearNameWidth, '\0'), 0};
  formats::GearRow equippedShield{std::string(formats::GearNameWidth, '\0'), 0};
  formats::GearRow equippedArmor{std::string(formats::GearNameWidth, '\0'), 0};
  int16_t playerHp = 0, playerMaxHp = 0;
  std::string playerName = std::string(formats::SaveNameWidth, '\0');
  int16_t playerExperience = 0, playerGold = 0;
  pc::Table<int16_t> itemCount{0, ItemCount};
};

// The monster of the current battle.
struct FoeRecord {
  std::string foeName = std::string(12, '\0');
  int16_t foeAttack = 0, foeDefense = 0, foeAgility = 0;
  std::string foeImageFile = std::string(25, '\0');
  int16_t foeHp = 0;
};

struct EngineState {
  // ---- the main loop ----
  std::string currentKey;
  int16_t quitRequested = 0;
  int16_t debugLine = 0;
  int16_t gameLoaded = 0;
  int16_t introFinished = 0;
  // How runOptionsMenu tells the start-up that a saved game was restored (gameLoaded is -2 on
  // every return from the menu).
  bool restoredFromMenu = false;

  // ---- failures ----
  int16_t lastErrorCode = 0;
  int16_t errorContext = 0;
  int16_t videoFallback = 0;
  bool markerCreated = false;  // temp.vsv exists from the intro on

  // ---- songs, in this order ----
  int16_t introSong = 0, mapSong = 0, titleSong = 0, battleSong = 0;
  std::string mapMusic, prevMapMusic;
  // Whether mapSong holds a song that a map entry loaded (false until the first map's song, and
  // true from then on: a battle frees it and loads it again). enterMap frees it before the next.
  bool mapSongLoaded = false;

  // ---- the game data and the tile list ----
  formats::GameData game;
  pc::Table<std::string> tileFiles{0, TileCount};

  // ---- the player ----
  PlayerState player;

  // ---- maps ----
  std::string curMap, prevMap;
  formats::MapData map;
  pc::Table<int16_t> encounterX{0, 0}, encounterY{0, 0};

  // ---- images ----
  pc::Table3<int16_t> tilePixels{0, TileCount, 0, TileSize, 0, TileSize};
  pc::Table<int16_t> tileSolid{0, TileCount};
  pc::Table<pc::ScreenImage> tileImages{0, TileCount};  // tile t's image; none for tile 0
  pc::Table3<int16_t> playerSpritePixels{0, 2, 0, TileSize, 0, TileSize};
  pc::ScreenImage playerImage, playerMask;
  pc::ScreenImage foeImage;

  // ---- battle ----
  FoeRecord foe;
  int16_t battleState = 0;
};

// What every engine routine is handed: the PC it runs on and the engine's state.
struct Engine {
  explicit Engine(pc::Machine& m) : machine(m) {}

  pc::Machine& machine;
  EngineState state;

  pc::Display& display() { return machine.display(); }
};

}  // namespace engine
