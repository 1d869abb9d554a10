// The map file: 80 fields, read one after the other by the text field rule (commas and line ends
// both separate them, so their spread over lines does not matter). Field 1 is the magic, field 2
// the 20 x 12 tile grid (one character a cell, tile number + 160), both plain; fields 3 to 80 are
// stored through the field codec: four exits, three warp points, five message texts, five events,
// the number of hidden monster spots, the ten monster kinds of the map and the map's song.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/game_data_file.h"
#include "formats/text_rules.h"
#include "pc/checked.h"

namespace formats {

constexpr std::string_view MapMagic = "VeKMaP";
// Raised for a map file whose first field is not the magic; no screen of its own shows it.
constexpr int MapMagicFailure = 85;

constexpr int MapColumns = 20;
constexpr int MapRows = 12;
constexpr int MapFieldCount = 80;
// Exit and warp map names are kept at this width, cut or padded with blanks.
constexpr size_t MapFileNameWidth = 50;

// The sizes of the map's tables, each indexed from 1 (the monster kinds are the game's, 1 to
// MonsterCount).
constexpr int MapExitCount = 4;
constexpr int WarpPointCount = 3;
constexpr int EventTextCount = 5;
constexpr int MapEventCount = 5;

// The edges, as the index of their exit.
constexpr int ExitUp = 1;
constexpr int ExitDown = 2;
constexpr int ExitLeft = 3;
constexpr int ExitRight = 4;

// What an exit does (exitKind): kind 1 keeps the row or column and enters the next map at the
// opposite edge, kind 2 enters it at the exit's cell; any other kind closes the edge.
constexpr int16_t ExitClosed = 0;  // the kind map sources write for a closed edge
constexpr int16_t ExitWraps = 1;
constexpr int16_t ExitJumps = 2;

// What an event does (eventKind); any other kind shows its message alone.
constexpr int16_t EventMessage = 0;  // the kind map sources write for a message alone
constexpr int16_t EventGiveGold = 1;  // eventParam1: the amount
constexpr int16_t EventHealFully = 2;
constexpr int16_t EventAskYesNo = 3;  // eventParam1, eventParam2: the texts for Enter and Esc
constexpr int16_t EventGiveItem = 4;  // eventParam1: the item
constexpr int16_t EventGiveGear = 5;  // eventParam1: the kind of gear, eventParam2: its number

struct MapExit {
  int16_t exitKind = 0;
  std::string exitMapFile;  // 50 characters once read
  int16_t exitDestX = 0;
  int16_t exitDestY = 0;
};

struct WarpPoint {
  std::string warpMapFile;  // 50 characters once read
  int16_t warpX = 0;
  int16_t warpY = 0;
  int16_t warpDestX = 0;
  int16_t warpDestY = 0;
};

struct MapEvent {
  int16_t eventX = 0;
  int16_t eventY = 0;
  int16_t eventTextIndex = 0;
  int16_t eventKind = 0;
  int16_t eventParam1 = 0;
  int16_t eventParam2 = 0;
};

bool operator==(const MapExit& a, const MapExit& b);
bool operator==(const WarpPoint& a, const WarpPoint& b);
bool operator==(const MapEvent& a, const MapEvent& b);
inline bool operator!=(const MapExit& a, const MapExit& b) { return !(a == b); }
inline bool operator!=(const WarpPoint& a, const WarpPoint& b) { return !(a == b); }
inline bool operator!=(const MapEvent& a, const MapEvent& b) { return !(a == b); }

// The current map. The cell in column c and row r (from 1) is mapTiles(c - 1, r - 1); the other
// tables are indexed from 1 and their element 0 holds nothing.
struct MapData {
  pc::Table2<int16_t> mapTiles{0, MapColumns, 0, MapRows};
  pc::Table<MapExit> mapExits{0, MapExitCount};  // indexed by the edge
  pc::Table<WarpPoint> warpPoints{0, WarpPointCount};
  pc::Table<std::string> eventTexts{0, EventTextCount};
  pc::Table<MapEvent> mapEvents{0, MapEventCount};
  int16_t encounterCount = 0;
  pc::Table<int16_t> mapMonsters{0, MonsterCount};  // 1: that monster kind can appear here
  std::string mapMusic;
};

bool operator==(const MapData& a, const MapData& b);
inline bool operator!=(const MapData& a, const MapData& b) { return !(a == b); }

// Reads the first 80 fields into `map`, overwriting every element it fills; element 0 of each
// table (and column 20 and row 12 of the tile grid) keeps what it had. Values are stored as read,
// unchecked. Failures: MapMagicFailure for a wrong first field, 5 for a tile field shorter than
// 240 characters, 62 for fewer than 80 fields, 6 for a number beyond 16 bits. `map` is left as
// it was unless the whole read succeeded.
void readMapFile(TextReader& in, MapData& map);

// A map file that readMapFile reads back into the same map: one field a line; the magic and the
// tile grid plain, every other field encoded; numbers as decimal text, exit and warp map names
// with their trailing blanks removed (the reader pads them again; a name beyond 50 characters is
// cut to 50, as the reader would cut it). Failure 5, with nothing produced, for what could not be
// read back unchanged: a tile number outside 0..95 or a text character outside 32..126.
std::string mapFileBytes(const MapData& map);

}  // namespace formats
