// Every routine of the engine, grouped by the file that holds it. Each takes the Engine it works
// on; none keeps state of its own.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "pc/keys.h"

namespace engine {

// The keys the engine's screens answer to.
namespace keys = pc::keys;

// ---- vek.cpp: start-up, main loop, closing ----
// The program's main routine; ends the program inside one of its ways out (never returns).
[[noreturn]] void runEngine(Engine& vek);
void initPlayerStats(Engine& vek);
// Deletes temp.vsv, shows the closing screen and ends the program (exit status 0).
[[noreturn]] void showClosingScreen(Engine& vek);
// Creates the marker temp.vsv empty (an existing one is emptied).
void createMarker(Engine& vek);
// Deletes the marker temp.vsv; one that is already gone is no failure.
void deleteMarker(Engine& vek);

// ---- error_screens.cpp ----
// Handles a failure by its number and errorContext. Returns only in the one continuing case (a
// refused 256-colour mode at the intro, after which the 16-colour intro runs); otherwise shows
// an error screen, waits for Enter, deletes temp.vsv and ends the program with exit status 1.
void handleEngineError(Engine& vek, int failureNumber);
[[noreturn]] void showBadGameDataError(Engine& vek);
[[noreturn]] void showMissingGameDataError(Engine& vek);
[[noreturn]] void showMissingTileListError(Engine& vek);
[[noreturn]] void showBadTileError(Engine& vek);
[[noreturn]] void showMissingSpriteError(Engine& vek);
[[noreturn]] void showBadSpriteError(Engine& vek);
[[noreturn]] void showMissingMapError(Engine& vek);
[[noreturn]] void showBadMonsterImageError(Engine& vek);
[[noreturn]] void showBadSaveError(Engine& vek);
[[noreturn]] void showUnsupportedVideoError(Engine& vek);
[[noreturn]] void showRunTimeError(Engine& vek);

// ---- music_control.cpp ----
void checkMusicDrivers(Engine& vek);
void warnBothDriversMissing(Engine& vek);
void warnMidiDriverMissing(Engine& vek);
void warnSbsimMissing(Engine& vek);
int16_t loadSong(Engine& vek, const std::string& name);
void freeSong(Engine& vek, int16_t handle);

// ---- game_data_loader.cpp ----
void loadGameDataFile(Engine& vek);
void loadTileList(Engine& vek);
// Reads the clock until it shows 5 seconds more than at the first reading (across midnight too).
void pauseFiveSeconds(Engine& vek);

// ---- intro.cpp ----
void showIntroPicture(Engine& vek);
void showEgaIntro(Engine& vek);
void pokePixel13(Engine& vek, long x, long y, int16_t color);

// ---- images.cpp ----
void loadTiles(Engine& vek);
void loadPlayerSprite(Engine& vek);
void loadMonsterImage(Engine& vek);
void prepareTileImages(Engine& vek);
void preparePlayerSprite(Engine& vek);

// ---- title_menu.cpp ----
void printCentered(Engine& vek, const std::string& text);
void showTitleScreen(Engine& vek);
void runOptionsMenu(Engine& vek);

// ---- map_loader.cpp ----
void loadMapFile(Engine& vek);
void loadMapScreen(Engine& vek);

// ---- map_play.cpp ----
void runMapStep(Engine& vek);
void updateDerivedStats(Engine& vek);
void movePlayer(Engine& vek);
void leaveMapEdge(Engine& vek);
void checkWarpPoints(Engine& vek);
void enterMap(Engine& vek);
void drawMapView(Engine& vek);
void refreshMapView(Engine& vek);
void drawPlayer(Engine& vek);
void printDebugLine(Engine& vek);

// ---- map_events.cpp ----
void checkMapEvents(Engine& vek);
// Sizes the spot tables for encounterCount spots and draws every spot anew.
void placeEncounterSpots(Engine& vek);
void checkEncounter(Engine& vek);
// A whole number from 1 to n, uniform: one draw of the engine's random generator.
int drawWholeNumber(Engine& vek, int n);

// ---- battle.cpp ----
void runBattle(Engine& vek);
void pickFoe(Engine& vek);
void drawBattleScreen(Engine& vek);
void chooseBattleCommand(Engine& vek);
void fightRound(Engine& vek);
void playerStrikes(Engine& vek);
void foeStrikes(Engine& vek);
void reportAttackFailed(Engine& vek);
void checkBattleOutcome(Engine& vek);
void tryToFlee(Engine& vek);
void fleeFails(Engine& vek);
void fleeSucceeds(Engine& vek);
void clearBattleLog(Engine& vek);

// ---- field_screens.cpp ----
void showControlsHelp(Engine& vek);
void showStatus(Engine& vek);
void showInventory(Engine& vek);
void confirmQuit(Engine& vek);

// ---- save_dialogs.cpp ----
void writeSaveFile(Engine& vek, const std::string& fileName);
void readSaveFile(Engine& vek, const std::string& fileName);
void saveGameDialog(Engine& vek);
void loadGameDialog(Engine& vek);

// ---- waits.cpp: the line printing every screen shares ----
// Prints each text on a line of its own, at the cursor.
void printLines(pc::Display& d, const std::vector<const char*>& lines);

}  // namespace engine
