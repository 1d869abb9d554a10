// A battle against one monster of the kinds the map allows: the battle screen, the command menu,
// the rounds of FIGHT, the escape of FLEE, and the outcome (death, or victory with gold,
// experience and at most one promotion). The map view is given back by the caller.
#include <string>

#include "engine/engine.h"
#include "formats/text_rules.h"
#include "pc/music.h"
#include "pc/text.h"
#include "pc/waits.h"

namespace engine {

namespace {

const std::string Pointer = "\x10";
const std::string BlankRow(40, ' ');

constexpr int LogTop = 20;
constexpr int LogBottom = 24;
constexpr int HitPointsRow = 4;
constexpr int CommandColumn = 25;
constexpr int FightRow = 4;
constexpr int FleeRow = 5;
constexpr int FoeImageX = 141;
constexpr int FoeImageY = 76;
// The player box's inside runs from column 2 to column 15.
constexpr size_t PlayerBoxWidth = 14;

constexpr int16_t Fight = 1;
constexpr int16_t Flee = 2;
constexpr int16_t TopLevel = formats::LevelCount;

// The frames of the player box (left) and the command box (right), code page 437.
const char* const BattleFrame[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF       "
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3              \xB3       \xB3" "Command       \xB3",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4       "
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "\xB3              \xB3       \xB3  FIGHT       \xB3",
    "\xB3              \xB3       \xB3  FLEE        \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9       "
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

void pollMusic(Engine& vek) { vek.machine.music().loopMidi(); }

void playSong(Engine& vek, int16_t& handle, const std::string& name) {
  handle = loadSong(vek, name);
  vek.machine.music().playMidi(handle);
}

void stopAndFree(Engine& vek, int16_t handle) {
  vek.machine.music().stopMidi();
  freeSong(vek, handle);
}

// The player's hit points in the player box. The line is padded to the box's inside, so that a
// shorter figure never leaves digits of a longer one behind it (a 5 after 100 of 100 would
// otherwise read "HP: 5 / 1000").
void printHitPoints(Engine& vek, int hp) {
  pc::Display& d = vek.display();
  std::string line = "HP:" + formats::screenNumber(hp) + "/" +
                     formats::screenNumber(vek.state.player.playerMaxHp);
  if (line.size() < PlayerBoxWidth) line.resize(PlayerBoxWidth, ' ');
  d.locate(HitPointsRow, 2);
  d.printLine(line);
}

bool anyFoeAllowed(const EngineState& s) {
  for (int kind = 1; kind <= MonsterCount; ++kind)
    if (s.map.mapMonsters(kind) == 1) return true;
  return false;
}

void playerHalfTurn(Engine& vek) {
  const EngineState& s = vek.state;
  if (s.player.playerAttack <= s.foe.foeDefense) {
    vek.display().printLine("You attack the " + s.foe.foeName);
    reportAttackFailed(vek);
  } else {
    playerStrikes(vek);
  }
}

void foeHalfTurn(Engine& vek) {
  const EngineState& s = vek.state;
  if (s.foe.foeAttack <= s.player.playerDefense) {
    vek.display().printLine("The " + s.foe.foeName + " attacks you!");
    reportAttackFailed(vek);
  } else {
    foeStrikes(vek);
  }
}

[[noreturn]] void playerSlain(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.printLine("You were slain!");
  stopAndFree(vek, s.battleSong);
  playSong(vek, s.battleSong, "death.mid");
  d.resetTextWindow();
  printHitPoints(vek, 0);
  s.battleState = No;
  pc::waitForEnterPollingMusic(vek.machine);
  stopAndFree(vek, s.battleSong);
  showClosingScreen(vek);
}

void foeDefeated(Engine& vek) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  pc::Display& d = vek.display();
  d.printLine("You defeated the monster!");
  p.playerGold = pc::add16(p.playerGold, 1);
  p.playerExperience = pc::add16(p.playerExperience, 2);
  s.battleState = No;
  pc::waitForEnterPollingMusic(vek.machine);
  // The thresholds are running totals of experience, which is never reset; one level at most.
  if (p.playerLevel != TopLevel && s.game.levelExpToNext(p.playerLevel) <= p.playerExperience) {
    p.playerLevel = pc::add16(p.playerLevel, 1);
    d.printLine("You have been promoted to level" + formats::screenNumber(p.playerLevel) + ".");
    pc::waitForEnterPollingMusic(vek.machine);
  }
  d.cls();
}

}  // namespace

void runBattle(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  s.battleState = Yes;
  placeEncounterSpots(vek);
  // No monster could ever be drawn: the spots have moved, but no battle starts.
  if (!anyFoeAllowed(s)) {
    s.battleState = No;
    return;
  }
  stopAndFree(vek, s.mapSong);
  playSong(vek, s.battleSong, "battle.mid");

  pickFoe(vek);
  loadMonsterImage(vek);
  drawBattleScreen(vek);
  for (;;) {
    chooseBattleCommand(vek);
    if (s.battleState == No) break;
    clearBattleLog(vek);
    pollMusic(vek);
  }

  d.resetTextWindow();
  stopAndFree(vek, s.battleSong);
  // The map's song begins again; it does not resume.
  playSong(vek, s.mapSong, s.mapMusic);
}

void pickFoe(Engine& vek) {
  EngineState& s = vek.state;
  if (!anyFoeAllowed(s)) return;
  int kind = 0;
  do {
    kind = drawWholeNumber(vek, MonsterCount);
  } while (s.map.mapMonsters(kind) != 1);
  const formats::MonsterRow& m = s.game.monsters(kind);
  FoeRecord& f = s.foe;
  f.foeName = formats::fixedWidth(m.monsterName, 12);
  f.foeAttack = m.monsterAttack;
  f.foeDefense = m.monsterDefense;
  f.foeAgility = m.monsterAgility;
  f.foeHp = m.monsterHp;
  f.foeImageFile = formats::fixedWidth(m.monsterImageFile, 25);
}

void drawBattleScreen(Engine& vek) {
  const EngineState& s = vek.state;
  const PlayerState& p = s.player;
  pc::Display& d = vek.display();
  d.cls();
  for (const char* row : BattleFrame) d.printLine(row);
  d.locate(2, 2);
  d.print(p.playerName);
  printHitPoints(vek, p.playerHp);
  d.locate(5, 2);
  d.print("Level:" + formats::screenNumber(p.playerLevel));
  d.locate(19, 1);
  d.printLine(std::string(40, '\xC4'));
  d.printLine("A(n) " + s.foe.foeName + " appeared!");
  // On the cleared screen the exclusive-or shows the picture as it is.
  d.put(FoeImageX, FoeImageY, s.foeImage, pc::PutMode::Xor);
}

void chooseBattleCommand(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.locate(FightRow, CommandColumn);
  d.print(Pointer);
  int16_t choice = Fight;
  do {
    s.currentKey = vek.machine.inkey();
    pollMusic(vek);
    if (s.currentKey == keys::Up) choice = choice == Fight ? Flee : Fight;
    if (s.currentKey == keys::Down) choice = choice == Flee ? Fight : Flee;
    if (!s.currentKey.empty() && s.currentKey != keys::Enter) {
      d.locate(FightRow, CommandColumn);
      d.print(choice == Fight ? Pointer : " ");
      d.locate(FleeRow, CommandColumn);
      d.print(choice == Flee ? Pointer : " ");
    }
  } while (s.currentKey != keys::Enter);

  // The announcement goes, and the pointer while the turn is carried out.
  d.locate(LogTop, 1);
  d.print(BlankRow);
  d.locate(LogTop + 1, 1);
  d.print(BlankRow);
  d.locate(FightRow, CommandColumn);
  d.print(" ");
  d.locate(FleeRow, CommandColumn);
  d.print(" ");

  if (choice == Fight)
    fightRound(vek);
  else
    tryToFlee(vek);
}

void fightRound(Engine& vek) {
  EngineState& s = vek.state;
  vek.display().setTextWindow(LogTop, LogBottom);
  bool playerFirst = s.player.playerAgility > s.foe.foeAgility;
  if (s.player.playerAgility == s.foe.foeAgility) playerFirst = drawWholeNumber(vek, 2) == 1;
  if (playerFirst) {
    playerHalfTurn(vek);
    if (s.battleState == No) return;
    foeHalfTurn(vek);
  } else {
    foeHalfTurn(vek);
    if (s.battleState == No) return;
    playerHalfTurn(vek);
  }
}

void reportAttackFailed(Engine& vek) {
  vek.display().printLine("But the attack failed!");
  pc::waitForEnterPollingMusic(vek.machine);
}

void playerStrikes(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.printLine("You attack the " + s.foe.foeName);
  const int16_t damage = pc::sub16(s.player.playerAttack, s.foe.foeDefense);
  d.printLine("The " + pc::trimRight(s.foe.foeName) + " took" + formats::screenNumber(damage) +
              " damage!");
  s.foe.foeHp = pc::sub16(s.foe.foeHp, damage);
  pc::waitForEnterPollingMusic(vek.machine);
  checkBattleOutcome(vek);
}

void foeStrikes(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.printLine("The " + s.foe.foeName + " attacks you!");
  const int16_t damage = pc::sub16(s.foe.foeAttack, s.player.playerDefense);
  s.player.playerHp = pc::sub16(s.player.playerHp, damage);
  d.printLine("You recieved" + formats::screenNumber(damage) + " damage!");
  pc::waitForEnterPollingMusic(vek.machine);
  checkBattleOutcome(vek);
}

void checkBattleOutcome(Engine& vek) {
  const EngineState& s = vek.state;
  if (s.player.playerHp <= 0) playerSlain(vek);
  if (s.foe.foeHp <= 0) foeDefeated(vek);
}

void tryToFlee(Engine& vek) {
  EngineState& s = vek.state;
  vek.display().setTextWindow(LogTop, LogBottom);
  const int16_t mine = s.player.playerAgility;
  const int16_t theirs = s.foe.foeAgility;
  // Equally agile: no draw and no message; the menu comes back.
  if (mine == theirs) return;
  const int drawn = drawWholeNumber(vek, 3);
  const bool away = mine > theirs ? drawn != 1 : drawn == 1;
  if (away)
    fleeSucceeds(vek);
  else
    fleeFails(vek);
}

void fleeFails(Engine& vek) {
  pc::Display& d = vek.display();
  d.printLine("You attempt to escape...");
  pc::waitForEnterPollingMusic(vek.machine);
  d.printLine("But it failed!");
  pc::waitForEnterPollingMusic(vek.machine);
  foeHalfTurn(vek);
}

void fleeSucceeds(Engine& vek) {
  pc::Display& d = vek.display();
  d.printLine("You attempt to escape...");
  pc::waitForEnterPollingMusic(vek.machine);
  d.printLine("You got away safely.");
  pc::waitForEnterPollingMusic(vek.machine);
  vek.state.battleState = No;
}

void clearBattleLog(Engine& vek) {
  pc::Display& d = vek.display();
  d.locate(LogTop, 1);
  for (int row = LogTop; row <= LogBottom; ++row) d.printLine(BlankRow);
  d.resetTextWindow();
  printHitPoints(vek, vek.state.player.playerHp);
  pollMusic(vek);
}

}  // namespace engine
