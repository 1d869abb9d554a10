// The map's five events, fired with Enter on or beside their cell, and the hidden monster spots,
// drawn anew at every map entry and at the start of every battle.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "formats/text_rules.h"
#include "pc/music.h"
#include "pc/waits.h"

namespace engine {

namespace {

constexpr int MessageTop = 21;
constexpr int MessageBottom = 24;

constexpr int16_t MaxItemCount = 6;

// The cell itself and the eight around it. Taken in int so that no neighbour of an extreme
// coordinate can overflow.
bool inReach(const formats::MapEvent& event, const PlayerState& p) {
  const int dx = event.eventX - p.playerX;
  const int dy = event.eventY - p.playerY;
  return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

void openMessageWindow(pc::Display& d) {
  d.setTextWindow(MessageTop, MessageBottom);
  for (int row = MessageTop; row <= MessageBottom; ++row) d.printLine(std::string(40, ' '));
  d.locate(MessageTop, 1);
}

// Enter answers yes, Esc no; each prints its own message. Other keys are passed over.
void askYesNo(Engine& vek, const formats::MapEvent& event) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.printLine("Press Enter For Yes. Esc for No.");
  for (;;) {
    vek.machine.music().loopMidi();
    const std::string key = vek.machine.inkey();
    if (key == keys::Enter) {
      d.printLine(s.map.eventTexts(event.eventParam1));
      return;
    }
    if (key == keys::Esc) {
      d.printLine(s.map.eventTexts(event.eventParam2));
      return;
    }
  }
}

void giveGear(Engine& vek, const formats::MapEvent& event) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  formats::GearRow* slot = nullptr;
  const formats::GearRow* gear = nullptr;
  switch (event.eventParam1) {
    case formats::GearWeapon: slot = &p.equippedWeapon, gear = &s.game.weapons(event.eventParam2); break;
    case formats::GearArmor: slot = &p.equippedArmor, gear = &s.game.armors(event.eventParam2); break;
    case formats::GearShield: slot = &p.equippedShield, gear = &s.game.shields(event.eventParam2); break;
    default: return;
  }
  slot->gearName = formats::fixedWidth(gear->gearName, formats::GearNameWidth);
  slot->gearPower = gear->gearPower;
}

void applyEffect(Engine& vek, const formats::MapEvent& event) {
  PlayerState& p = vek.state.player;
  switch (event.eventKind) {
    case formats::EventGiveGold: p.playerGold = pc::add16(p.playerGold, event.eventParam1); break;
    case formats::EventHealFully: p.playerHp = p.playerMaxHp; break;
    case formats::EventAskYesNo: askYesNo(vek, event); break;
    case formats::EventGiveItem: {
      int16_t& count = p.itemCount(event.eventParam1);
      count = std::min(pc::add16(count, 1), MaxItemCount);
      break;
    }
    case formats::EventGiveGear: giveGear(vek, event); break;
    default: break;  // the message alone
  }
}

}  // namespace

int drawWholeNumber(Engine& vek, int n) {
  // Taken in double so that a draw just below 1 can never round up to n + 1.
  const int drawn = static_cast<int>(n * static_cast<double>(vek.machine.random().next())) + 1;
  return std::min(drawn, n);
}

void checkMapEvents(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  for (int e = 1; e <= MapEventCount; ++e) {
    if (s.currentKey != keys::Enter) continue;
    const formats::MapEvent event = s.map.mapEvents(e);
    if (!inReach(event, s.player)) continue;

    openMessageWindow(d);
    d.printLine(s.map.eventTexts(event.eventTextIndex));
    applyEffect(vek, event);
    pc::waitForEnterPollingMusic(vek.machine);
    d.resetTextWindow();
    refreshMapView(vek);
  }
}

void placeEncounterSpots(Engine& vek) {
  EngineState& s = vek.state;
  const int count = s.map.encounterCount;
  // A negative count cannot size the tables: failure 9.
  s.encounterX.resize(0, count);
  s.encounterY.resize(0, count);
  for (int i = 1; i <= count; ++i) {
    s.encounterX(i) = static_cast<int16_t>(drawWholeNumber(vek, MapColumns));
    s.encounterY(i) = static_cast<int16_t>(drawWholeNumber(vek, MapRows));
  }
}

void checkEncounter(Engine& vek) {
  EngineState& s = vek.state;
  const int count = s.map.encounterCount;
  if (count <= 0) return;
  for (int i = 1; i <= count; ++i) {
    // Read afresh each time: a battle has just moved every spot.
    if (s.encounterX(i) == s.player.playerX && s.encounterY(i) == s.player.playerY) {
      runBattle(vek);
      refreshMapView(vek);
    }
  }
}

}  // namespace engine
