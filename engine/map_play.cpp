// Map play: one step of play for each pass of the main loop, walking and bumping, leaving a map
// by its edges and by warp points, entering a map with its song, and drawing the map view. The
// shown page 0 is drawn on; the hidden page 1 keeps the bare map to erase page 0 back to it.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "formats/text_rules.h"
#include "pc/music.h"

namespace engine {

namespace {

// What movePlayer leaves in currentKey for the edge the player walks off.
const std::string LeaveLeft = "LEFT";
const std::string LeaveRight = "RIGHT";
const std::string LeaveUp = "UP";
const std::string LeaveDown = "DOWN";

// Song names count as the same song when they agree on this many characters (a DOS name with its
// extension).
constexpr size_t SongNameWidth = 12;

constexpr int16_t MaxGold = 999;

constexpr const char* DebugTemplate = "X: ## Y: ##  Free Ram: ###### bytes";
// The debug line's free-memory figure is that of the DOS machine this engine stands in for:
// what the engine's own data leaves of the 640 KB of conventional memory.
constexpr long ConventionalMemory = 655360;
constexpr long MaxShownFree = 999999;

long bytesHeld(const EngineState& s) {
  long bytes = static_cast<long>(sizeof(EngineState));
  const auto text = [&bytes](const std::string& t) { bytes += static_cast<long>(t.size()); };
  const auto image = [&bytes](const pc::ScreenImage& i) {
    bytes += static_cast<long>(i.pixels.size());
  };
  const formats::GameData& g = s.game;
  for (const std::string* t : {&g.gameTitle, &g.gameAuthor, &g.gameVersion, &g.gameYear,
                               &g.currencyName, &g.startMapFile})
    text(*t);
  for (int k = 1; k <= MonsterCount; ++k) {
    text(g.monsters(k).monsterName);
    text(g.monsters(k).monsterImageFile);
  }
  for (int t = 1; t <= TileCount; ++t) text(s.tileFiles(t));
  const formats::MapData& m = s.map;
  for (int d = 0; d <= MapExitCount; ++d) text(m.mapExits(d).exitMapFile);
  for (int w = 0; w <= WarpPointCount; ++w) text(m.warpPoints(w).warpMapFile);
  for (int t = 0; t <= EventTextCount; ++t) text(m.eventTexts(t));
  for (const std::string* t : {&m.mapMusic, &s.curMap, &s.prevMap, &s.mapMusic, &s.prevMapMusic,
                               &s.currentKey})
    text(*t);
  const long spots = static_cast<long>(s.encounterX.hi() - s.encounterX.lo() + 1) +
                     (s.encounterY.hi() - s.encounterY.lo() + 1);
  bytes += spots * static_cast<long>(sizeof(int16_t));
  for (int t = s.tileImages.lo(); t <= s.tileImages.hi(); ++t) image(s.tileImages(t));
  image(s.playerImage);
  image(s.playerMask);
  image(s.foeImage);
  return bytes;
}

long freeMemoryFigure(const EngineState& s) {
  return std::clamp(ConventionalMemory - bytesHeld(s), 0L, MaxShownFree);
}

// Tile 0 has no image: drawing it is an illegal function call. Numbers outside 0..10 are out of
// the table's range (failure 9).
const pc::ScreenImage& tileImage(const EngineState& s, int tile) {
  const pc::ScreenImage& image = s.tileImages(tile);
  if (image.pixels.empty()) pc::fail(pc::failure::IllegalFunctionCall);
  return image;
}

bool sameSong(const std::string& a, const std::string& b) {
  return a.compare(0, SongNameWidth, b, 0, SongNameWidth) == 0;
}

void switchMapSong(Engine& vek) {
  EngineState& s = vek.state;
  pc::Music& music = vek.machine.music();
  if (sameSong(s.mapMusic, s.prevMapMusic)) return;
  // Whatever a map loaded goes before the next song comes, also the silent handle of a map
  // without a song name, so that walking in and out of silent maps never piles up handles.
  if (s.mapSongLoaded) {
    music.stopMidi();
    freeSong(vek, s.mapSong);
  }
  s.mapSong = loadSong(vek, s.mapMusic);
  s.mapSongLoaded = true;
  music.playMidi(s.mapSong);
}

// The map change shared by the edges and the warp points: the player's cell is already set.
void changeMap(Engine& vek, const std::string& nextMap) {
  EngineState& s = vek.state;
  s.prevMap = s.curMap;
  s.curMap = nextMap;
  s.prevMapMusic = s.mapMusic;
  vek.machine.music().loopMidi();
  enterMap(vek);
}

}  // namespace

void runMapStep(Engine& vek) {
  EngineState& s = vek.state;
  if (s.gameLoaded == Yes) {
    s.gameLoaded = No;
    s.prevMapMusic = s.mapMusic;
    enterMap(vek);
  }
  updateDerivedStats(vek);
  movePlayer(vek);
  checkEncounter(vek);
  checkWarpPoints(vek);
  checkMapEvents(vek);

  // Each test sees currentKey as the screens before it left it.
  if (s.currentKey == keys::F6) showStatus(vek);
  if (s.currentKey == keys::F1) showControlsHelp(vek);
  if (s.currentKey == keys::F5) saveGameDialog(vek);
  if (s.currentKey == keys::F7) loadGameDialog(vek);
  if (s.currentKey == keys::Tab) showInventory(vek);

  if (s.currentKey == keys::F3) {
    if (s.debugLine == No) {
      s.debugLine = Yes;
      refreshMapView(vek);
    } else if (s.debugLine == Yes) {
      s.debugLine = No;
      refreshMapView(vek);
    }
  } else if (s.currentKey == keys::Esc) {
    confirmQuit(vek);
  }
}

void updateDerivedStats(Engine& vek) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  const formats::GameData& g = s.game;
  p.playerMaxHp = g.levelMaxHp(p.playerLevel);
  p.playerStrength = g.levelStrength(p.playerLevel);
  p.playerAgility = g.levelAgility(p.playerLevel);
  p.playerVitality = g.levelVitality(p.playerLevel);
  p.playerAttack = pc::add16(p.equippedWeapon.gearPower, p.playerStrength);
  p.playerDefense =
      pc::add16(pc::add16(p.equippedShield.gearPower, p.playerVitality), p.equippedArmor.gearPower);
  if (p.playerGold > MaxGold) p.playerGold = MaxGold;
}

void movePlayer(Engine& vek) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  int dx = 0, dy = 0;
  bool atEdge = false;
  const std::string* leaving = nullptr;
  if (s.currentKey == keys::Left) {
    dx = -1, atEdge = p.playerX == 1, leaving = &LeaveLeft;
  } else if (s.currentKey == keys::Right) {
    dx = 1, atEdge = p.playerX == MapColumns, leaving = &LeaveRight;
  } else if (s.currentKey == keys::Up) {
    dy = -1, atEdge = p.playerY == 1, leaving = &LeaveUp;
  } else if (s.currentKey == keys::Down) {
    dy = 1, atEdge = p.playerY == MapRows, leaving = &LeaveDown;
  } else {
    return;
  }

  if (atEdge) {
    s.currentKey = *leaving;
    leaveMapEdge(vek);
    return;
  }
  const int16_t x = pc::add16(p.playerX, dx);
  const int16_t y = pc::add16(p.playerY, dy);
  const int tile = s.map.mapTiles(x - 1, y - 1);
  if (s.tileSolid(tile) == 0) {
    p.playerX = x;
    p.playerY = y;
    refreshMapView(vek);
  } else if (s.tileSolid(tile) == 1) {
    vek.machine.beep();
  }
}

void leaveMapEdge(Engine& vek) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  int d = 0;
  if (p.playerX == 1 && s.currentKey == LeaveLeft) d = formats::ExitLeft;
  else if (p.playerX == MapColumns && s.currentKey == LeaveRight) d = formats::ExitRight;
  else if (p.playerY == 1 && s.currentKey == LeaveUp) d = formats::ExitUp;
  else if (p.playerY == MapRows && s.currentKey == LeaveDown) d = formats::ExitDown;

  // A copy: entering the next map overwrites the exits.
  const formats::MapExit exit = s.map.mapExits(d);
  if (exit.exitKind == formats::ExitWraps) {
    switch (d) {
      case formats::ExitLeft: p.playerX = MapColumns; break;
      case formats::ExitRight: p.playerX = 1; break;
      case formats::ExitUp: p.playerY = MapRows; break;
      case formats::ExitDown: p.playerY = 1; break;
      default: break;
    }
  }
  if (exit.exitKind == formats::ExitJumps && d >= 1 && d <= MapExitCount) {
    p.playerX = exit.exitDestX;
    p.playerY = exit.exitDestY;
  }
  // Any other kind closes the edge, silently.
  if (exit.exitKind == formats::ExitWraps || exit.exitKind == formats::ExitJumps) changeMap(vek, exit.exitMapFile);
}

void checkWarpPoints(Engine& vek) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  for (int w = 1; w <= WarpPointCount; ++w) {
    // Read afresh for every w: after a warp the next ones are those of the map just entered.
    const formats::WarpPoint warp = s.map.warpPoints(w);
    if (warp.warpX != p.playerX || warp.warpY != p.playerY) continue;
    p.playerX = warp.warpDestX;
    p.playerY = warp.warpDestY;
    changeMap(vek, warp.warpMapFile);
  }
}

void enterMap(Engine& vek) {
  loadMapScreen(vek);
  drawMapView(vek);
  placeEncounterSpots(vek);
  drawPlayer(vek);
  switchMapSong(vek);
}

void drawMapView(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  vek.machine.waitRetrace();
  for (int r = 1; r <= MapRows; ++r)
    for (int c = 1; c <= MapColumns; ++c)
      d.put(TileSize * (c - 1), TileSize * (r - 1), tileImage(s, s.map.mapTiles(c - 1, r - 1)),
            pc::PutMode::Replace);
  d.copyPage(0, 1);
  if (s.debugLine == Yes) printDebugLine(vek);
}

void refreshMapView(Engine& vek) {
  pc::Display& d = vek.display();
  vek.machine.waitRetrace();
  d.copyPage(1, 0);
  drawPlayer(vek);
  if (vek.state.debugLine == Yes) printDebugLine(vek);
}

void drawPlayer(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  // A cell off the grid puts the sprite (partly) off the screen, which the display refuses with
  // failure 5.
  const int x = TileSize * (s.player.playerX - 1);
  const int y = TileSize * (s.player.playerY - 1);
  d.put(x, y, s.playerMask, pc::PutMode::And);
  d.put(x, y, s.playerImage, pc::PutMode::Or);
}

void printDebugLine(Engine& vek) {
  const EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.locate(pc::Display::TextRows, 1);
  // Not ended: ending a line on the last row would scroll the screen.
  d.print(formats::fillNumberTemplate(
      DebugTemplate, {s.player.playerX, s.player.playerY, static_cast<int>(freeMemoryFigure(s))}));
}

}  // namespace engine
