// The screens that open over the map during play: the controls (F1), the player's status (F6),
// the inventory (Tab) and the question whether to quit (Esc). Each waits with the music going and
// gives the map back when it closes; a confirmed quit ends play instead.
#include <string>

#include "engine/engine.h"
#include "formats/text_rules.h"
#include "pc/music.h"
#include "pc/waits.h"

namespace engine {

namespace {

// Drawn in column 1, which itemLine keeps free with its leading spaces.
const std::string Pointer = "\x10";

// Item i stands on row i + 3, under the heading and its two empty lines.
constexpr int ItemRowOffset = 3;

// Waits for any key, an extended one too, and takes it out of play: it moves nothing and opens
// nothing once the screen has closed.
void waitForAnyKeyThenMap(Engine& vek) {
  pc::waitForKeyPollingMusic(vek.machine);
  vek.state.currentKey.clear();
  refreshMapView(vek);
}

// The name is brought to a fixed width so that the counts line up in one column. Both the first
// drawing of the list and the redraw in useItem go through here, which keeps a changed row in the
// same layout.
std::string itemLine(const EngineState& s, int item) {
  return "     " + formats::fixedWidth(s.game.items(item).itemName, formats::ItemNameWidth) + "x" +
         formats::screenNumber(s.player.itemCount(item));
}

// Uses up one healing item and redraws its row. Nothing happens for an item the player has none of
// or one with another effect. The gain is capped at the maximum: 85 of 100 HP becomes 115, then
// 100. At full HP the item is still spent.
void useItem(Engine& vek, int item) {
  EngineState& s = vek.state;
  PlayerState& p = s.player;
  pc::Display& d = vek.display();
  // A reference into the player's own table, so the subtraction below changes the real count.
  int16_t& count = p.itemCount(item);
  if (count <= 0 || s.game.items(item).itemEffect != formats::ItemEffectHeal) return;
  p.playerHp = pc::add16(p.playerHp, 30);
  if (p.playerHp > p.playerMaxHp) p.playerHp = p.playerMaxHp;
  count = pc::sub16(count, 1);
  // The new text covers the whole row from column 1 and so wipes the pointer too; the loop in
  // showInventory prints it again on its next pass. A count that reaches 0 leaves the row blank.
  d.locate(item + ItemRowOffset, 1);
  d.print(count > 0 ? itemLine(s, item) : std::string(40, ' '));
}

}  // namespace

void showControlsHelp(Engine& vek) {
  pc::Display& d = vek.display();
  d.cls();
  printCentered(vek, "Game Controls");
  d.newLine();
  for (const char* line :
       {"Arrow Keys -- Move player, Cursor, etc.", "Enter -- Action Button", "Tab -- Inventory",
        "ESC -- Quit Game", "F1 -- This Help Menu", "F3 -- Toggle Debug Status", "F5 -- Save Game",
        "F6 -- Status", "F7 -- Load Game"})
    printCentered(vek, line);
  d.newLine();
  printCentered(vek, "Press ANY Key to Exit this Menu");
  waitForAnyKeyThenMap(vek);
}

void showStatus(Engine& vek) {
  const PlayerState& p = vek.state.player;
  pc::Display& d = vek.display();
  using formats::fillNumberTemplate;
  using formats::screenNumber;
  d.cls();
  d.printLine("             Current status...");
  d.newLine();
  d.printLine("    Name: " + p.playerName);
  d.printLine("    Level: " + screenNumber(p.playerLevel));
  d.printLine("    HP:" + screenNumber(p.playerHp) + "/" + screenNumber(p.playerMaxHp));
  // The values fill the ### fields from left to right, so the list must keep the order of the
  // labels.
  d.printLine(fillNumberTemplate("    Strength: ###     Attack: ###", {p.playerStrength, p.playerAttack}));
  d.printLine(fillNumberTemplate("    Agility: ###      Vitality: ###", {p.playerAgility, p.playerVitality}));
  d.printLine(fillNumberTemplate("    Defense: ###      Experience: ###",
                                 {p.playerDefense, p.playerExperience}));
  d.newLine();
  d.printLine("    Weapon Equiped: " + p.equippedWeapon.gearName);
  d.printLine("    Armor Equiped: " + p.equippedArmor.gearName);
  d.printLine("    Shield Equiped: " + p.equippedShield.gearName);
  d.newLine();
  d.printLine("         Press ANY KEY to EXIT");
  waitForAnyKeyThenMap(vek);
}

void showInventory(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.cls();
  printCentered(vek, "Inventory");
  d.newLine();
  d.newLine();
  vek.machine.waitRetrace();
  for (int item = 1; item <= ItemCount; ++item) {
    const int16_t count = s.player.itemCount(item);
    // A count of 0 still takes up an empty line, so that the items after it stay on the rows where
    // the pointer and useItem expect them.
    if (count > 0)
      d.printLine(itemLine(s, item));
    else if (count == 0)
      d.newLine();
  }
  int pointer = 1;
  d.newLine();
  d.printLine(formats::screenNumber(s.player.playerGold) + " " + s.game.currencyName);
  d.newLine();
  d.printLine("Use the arrow Keys to Select an item.");
  d.printLine("Press Enter to Select. Esc to cancel.");

  // Each pass reads at most one key, keeps the song looping and waits for the retrace, which also
  // paces the loop. The pointer is printed anew every time, before the key is acted on.
  for (;;) {
    s.currentKey = vek.machine.inkey();
    vek.machine.music().loopMidi();
    vek.machine.waitRetrace();
    d.locate(pointer + ItemRowOffset, 1);
    d.print(Pointer);
    // Only the old pointer is erased here; the next pass draws it at its new row. The ends wrap
    // around: Up from item 1 gives 0, which becomes ItemCount, and Down from ItemCount goes back
    // to 1. The pointer therefore always names a valid item for useItem, even on a row left empty.
    if (s.currentKey == keys::Up || s.currentKey == keys::Down) {
      d.locate(pointer + ItemRowOffset, 1);
      d.print(" ");
      pointer += s.currentKey == keys::Up ? -1 : 1;
      if (pointer > ItemCount) pointer = 1;
      if (pointer < 1) pointer = ItemCount;
    } else if (s.currentKey == keys::Esc) {
      refreshMapView(vek);
      // Esc also opens the quit question during play, so the key that closed the inventory is not
      // left behind in currentKey.
      s.currentKey.clear();
      return;
    } else if (s.currentKey == keys::Enter) {
      // The inventory stays open, so Enter can be pressed again to use several items in a row.
      useItem(vek, pointer);
    }
  }
}

void confirmQuit(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.cls();
  d.printLine("Are you sure you want to quit?");
  d.printLine("Game Progress will not be");
  d.printLine("saved automatically.");
  d.printLine("Press Enter to Quit or ESC to continue.");
  // Only Esc and Enter leave this loop; any other key, or none, just keeps the music going.
  for (;;) {
    s.currentKey = vek.machine.inkey();
    vek.machine.music().loopMidi();
    if (s.currentKey == keys::Esc) {
      refreshMapView(vek);
      return;
    }
    if (s.currentKey == keys::Enter) {
      // The music is stopped before its song is freed, so that nothing still plays from it. The
      // function does not end the program itself: it sets quitRequested and returns without
      // redrawing the map.
      vek.machine.music().stopMidi();
      freeSong(vek, s.mapSong);
      s.quitRequested = 1;
      return;
    }
  }
}

}  // namespace engine
