// Loading the game data file and the tile list at start-up, with their lines on the intro screen
// and the pause after each.
#include "engine/engine.h"
#include "formats/game_data_file.h"
#include "formats/text_rules.h"
#include "pc/dos.h"
#include "pc/waits.h"

namespace engine {

namespace {
constexpr double PauseSeconds = 5.0;
}  // namespace

void loadGameDataFile(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  s.errorContext = context::GameData;
  d.locate(1, 1);
  d.setColor(12);
  d.printLine("LOADING GAME.VEK");

  formats::TextReader file(vek.machine.dos().readFile("game.vek", formats::textFileLimit(formats::GameDataLineCount)));
  formats::checkGameDataMagic(file);
  formats::readGameHeader(file, s.game);
  formats::readStartAndLevels(file, s.game);
  formats::readCurrencyAndItems(file, s.game);
  formats::readGearTables(file, s.game);
  formats::readMonstersAndStartMap(file, s.game);
  // The start cell is where a new game puts the player.
  s.player.playerX = s.game.startX;
  s.player.playerY = s.game.startY;

  pauseFiveSeconds(vek);
  d.locate(1, 18);
  d.printLine("... OK");
  s.errorContext = context::None;
}

void loadTileList(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.setColor(10);
  d.locate(2, 1);
  d.printLine("LOADING TILE.LST");

  s.errorContext = context::TileList;
  {
    formats::TextReader file(vek.machine.dos().readFile("tile.lst", formats::textFileLimit(formats::TileListFieldCount)));
    s.tileFiles = formats::readTileList(file);
  }
  s.errorContext = context::None;

  pauseFiveSeconds(vek);
  d.locate(2, 18);
  d.printLine("... OK");
}

void pauseFiveSeconds(Engine& vek) { pc::pauseFor(vek.machine, PauseSeconds); }

}  // namespace engine
