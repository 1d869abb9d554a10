// The engine's spine: the start-up steps in their fixed order, the main loop, the closing screen,
// and the marker file temp.vsv that exists from the intro until the program ends.
#include <new>

#include "engine/engine.h"
#include "pc/dos.h"
#include "pc/music.h"

namespace engine {

namespace {

constexpr const char* MarkerFile = "temp.vsv";

// Everything from the intro on, where the one failure handler is in force. Never returns: it ends
// through the closing screen, or a failure leaves it.
[[noreturn]] void startAndPlay(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  pc::Music& music = vek.machine.music();

  showIntroPicture(vek);
  loadGameDataFile(vek);
  loadTileList(vek);
  d.setColor(9);
  d.locate(23, 13);
  d.printLine("Initilizing Game");

  // The title must not come before the intro song has ended; without drivers the answer is -1 at
  // once. Keys are left alone here.
  do {
    s.introFinished = static_cast<int16_t>(music.isMusicDone());
  } while (s.introFinished != -1);
  music.stopMidi();
  freeSong(vek, s.introSong);

  showTitleScreen(vek);
  prepareTileImages(vek);
  preparePlayerSprite(vek);

  s.curMap = s.game.startMapFile;
  s.debugLine = No;
  s.gameLoaded = No;
  s.restoredFromMenu = false;
  runOptionsMenu(vek);
  enterMap(vek);
  // A game restored from the menu keeps the level and hit points of its save file.
  if (!s.restoredFromMenu) initPlayerStats(vek);

  do {
    s.currentKey = vek.machine.inkey();
    music.loopMidi();
    runMapStep(vek);
  } while (s.quitRequested != 1);
  showClosingScreen(vek);
}

}  // namespace

void runEngine(Engine& vek) {
  EngineState& s = vek.state;
  s.tileImages.resize(0, TileCount);
  s.encounterX.resize(0, 0);
  s.encounterY.resize(0, 0);

  vek.machine.random().seed(vek.machine.timer());
  checkMusicDrivers(vek);

  try {
    try {
      startAndPlay(vek);
    } catch (const pc::Failure& f) {
      handleEngineError(vek, f.number);
    } catch (const std::bad_alloc&) {
      handleEngineError(vek, pc::failure::OutOfMemory);
    }
    // The handler returns only to let the intro pass over its refused mode switch, which the
    // intro handles where it happens; out here there is no step to go on with.
    showRunTimeError(vek);
  } catch (const pc::ProgramEnd&) {
    // Also when the window was closed or the replay script ran out: the marker must not outlive
    // the engine.
    if (s.markerCreated) deleteMarker(vek);
    throw;
  }
}

void initPlayerStats(Engine& vek) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  const formats::GameData& g = s.game;
  p.playerLevel = 1;
  p.playerMaxHp = g.levelMaxHp(1);
  p.playerHp = p.playerMaxHp;
  p.playerStrength = g.levelStrength(1);
  p.playerAttack = pc::add16(p.playerStrength, p.equippedWeapon.gearPower);
  p.playerAgility = g.levelAgility(1);
  p.playerVitality = g.levelVitality(1);
  p.playerDefense = pc::add16(pc::add16(p.playerVitality, p.equippedShield.gearPower),
                              p.equippedArmor.gearPower);
}

void showClosingScreen(Engine& vek) {
  deleteMarker(vek);
  vek.machine.setMode(pc::VideoMode::Text80);
  pc::Display& d = vek.display();
  d.locate(1, 1);
  d.printLine("Thank you for using VEK");
  d.printLine("Visit our website at:");
  d.printLine("https://vek-suite.example.org");
  d.printLine("Or our forum at:");
  d.printLine("https://vek-suite.example.org/forum");
  d.printLine("for VEK updates and other games.");
  d.newLine();
  d.newLine();
  pc::endProgram(0);
}

void createMarker(Engine& vek) {
  // Counted as existing before the write, so that a write that fails half way still gets the
  // file removed at the way out.
  vek.state.markerCreated = true;
  vek.machine.dos().writeMarkerFile(MarkerFile);
}

void deleteMarker(Engine& vek) {
  vek.machine.dos().deleteFile(MarkerFile, true);
  vek.state.markerCreated = false;
}

}  // namespace engine
