#include "datatools/lorepeek/game_data_viewer.h"

#include <string>
#include <string_view>

#include "formats/game_data_file.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/waits.h"

namespace lorepeek {

namespace {

constexpr double StartPauseSeconds = 3;

// Runs one step under the viewer's failure handler. When the handler lets the program go on, it
// goes on with whatever follows the step, as though the step had not been there.
template <typename Step>
void guarded(GameDataViewer& v, Step&& step) {
  try {
    step();
  } catch (const pc::Failure& f) {
    handleGameDataViewerError(v, f.number);
  }
}

// A step that reads the file: its failure also means the file was not shown whole.
template <typename Step>
void fileStep(GameDataViewer& v, Step&& step) {
  guarded(v, [&] {
    try {
      step();
    } catch (const pc::Failure&) {
      v.fileShownWhole = false;
      throw;
    }
  });
}

void printLine(GameDataViewer& v, std::string_view text) { v.machine.display().printLine(text); }
void emptyLine(GameDataViewer& v) { v.machine.display().newLine(); }

std::string nextField(GameDataViewer& v) {
  // A file that never opened has no number to read from.
  if (!v.file) pc::fail(pc::failure::BadFileNameOrNumber);
  return v.file->readTextField();
}

// The next value of the file, decoded, into `value`. A read that fails leaves the text the field
// held before, so a row of a table then repeats the row above it.
void readValue(GameDataViewer& v, std::string& value) {
  fileStep(v, [&] { value = formats::decodeFieldText(nextField(v)); });
}

void waitForEnter(GameDataViewer& v) {
  // Once the input has ended no Enter can come: the wait is passed over like any failed step.
  guarded(v, [&] { pc::waitForEnter(v.machine); });
}

// Waits until a key is pending and leaves it in the keyboard buffer: the next read receives it,
// after the program's end the program that started it.
void waitForKeyLeftPending(GameDataViewer& v) {
  guarded(v, [&] { pc::waitForKeyPending(v.machine); });
}

// The start pause: three seconds, or less when a key comes first; the key stays pending. Input
// that has ended brings no key, and the pause lasts its whole time.
void startPause(GameDataViewer& v) {
  guarded(v, [&] { pc::pauseForOrUntilKey(v.machine, StartPauseSeconds); });
}

// The end of a screen: its wait line, the wait for Enter, the clearing of the screen.
void endScreen(GameDataViewer& v, std::string_view waitLine) {
  printLine(v, waitLine);
  waitForEnter(v);
  v.machine.display().cls();
}

std::string screenNumber(int n) { return formats::screenNumber(n); }

// The level and monster tables show three rows a screen: rows 4, 7 and 10 begin a new one.
bool beginsScreen(int row) { return row == 4 || row == 7 || row == 10; }

[[noreturn]] void endAfterMessage(GameDataViewer& v) {
  waitForKeyLeftPending(v);
  pc::endProgram(1);
}

}  // namespace

const pc::ProgramInfo& programInfo() {
  static const pc::ProgramInfo info{"lorepeek", "LOREPEEK", "line 0 of "};
  return info;
}

void runGameDataViewer(pc::Machine& machine) {
  GameDataViewer v(machine);
  pc::Display& d = machine.display();
  d.cls();
  printLine(v, "Game.VEK Viewer");
  printLine(v, "display's contents of game.vek");
  printLine(v, "Now reading game.vek");
  startPause(v);

  fileStep(v, [&] { v.file.emplace(machine.dos().readFile(
      "game.vek", formats::textFileLimit(formats::GameDataLineCount))); });
  fileStep(v, [&] { v.magic = nextField(v); });
  checkGameDataMagic(v);

  d.cls();
  printLine(v, "Valid Format");
  showGameHeaderPage(v);
  showStartAndLevelPages(v);
  showCurrencyAndItemPages(v);
  showGearPages(v);
  showMonsterPagesAndStartMap(v);

  v.file.reset();
  // A failure passed over on the way through the file is no success; input that ended at a wait
  // for Enter (a pipe that ran dry) takes nothing from the file shown.
  pc::endProgram(v.fileShownWhole ? 0 : 1);
}

void checkGameDataMagic(GameDataViewer& v) {
  if (v.magic == formats::GameDataMagic) return;
  emptyLine(v);
  printLine(v, "Error. Invalid game.vek file");
  printLine(v, "The file is corrupted or the wrong file format.");
  printLine(v, "Please delete the game.vek and create a new one");
  printLine(v, "in the VEK Edit.");
  endAfterMessage(v);
}

void handleGameDataViewerError(GameDataViewer& v, int failureNumber) {
  v.lastErrorCode = failureNumber;
  if (failureNumber != pc::failure::FileNotFound) return;
  emptyLine(v);
  printLine(v, "Error the Game.VEK Does NOT Exist");
  printLine(v, "You must create it in the vek editor.");
  endAfterMessage(v);
}

void showGameHeaderPage(GameDataViewer& v) {
  std::string gameTitle, gameAuthor, gameVersion, gameYear;
  readValue(v, gameTitle);
  readValue(v, gameAuthor);
  readValue(v, gameVersion);
  readValue(v, gameYear);
  printLine(v, "Game Name: " + gameTitle);
  printLine(v, "By: " + gameAuthor);
  printLine(v, "Version: " + gameVersion);
  printLine(v, "Created: " + gameYear);
  emptyLine(v);
  emptyLine(v);
  endScreen(v, "Press Enter to Continue reading the file");
}

void showStartAndLevelPages(GameDataViewer& v) {
  std::string startX, startY;
  std::string levelMaxHp, levelStrength, levelAgility, levelVitality, levelExpToNext;
  readValue(v, startX);
  readValue(v, startY);
  printLine(v, "Player's Starting X coordinate: " + startX);
  printLine(v, "Player's Starting Y coordinate: " + startY);
  for (int level = 1; level <= formats::LevelCount; ++level) {
    if (beginsScreen(level)) endScreen(v, "Press Enter to Continue Reading the File");
    readValue(v, levelMaxHp);
    readValue(v, levelStrength);
    readValue(v, levelAgility);
    readValue(v, levelVitality);
    const std::string onLevel = " On Level" + screenNumber(level);
    printLine(v, "Level:" + screenNumber(level));
    printLine(v, "Player's Max HP: " + levelMaxHp + onLevel);
    printLine(v, "Player's Strength: " + levelStrength + onLevel);
    printLine(v, "Player's Agility: " + levelAgility + onLevel);
    printLine(v, "Player's Vitality: " + levelVitality + onLevel);
    // There is no level after the last: its experience is not shown here.
    if (level < formats::LevelCount) {
      readValue(v, levelExpToNext);
      printLine(v, "Experience needed for player to reach level" + screenNumber(level + 1) +
                       "is " + levelExpToNext);
    }
  }
  endScreen(v, "Press Enter to View the rest of the file");
  // The last level's experience: read past, never decoded or shown.
  fileStep(v, [&] { nextField(v); });
}

void showCurrencyAndItemPages(GameDataViewer& v) {
  std::string currencyName, itemName, itemEffect;
  readValue(v, currencyName);
  printLine(v, "The game's currency is " + currencyName);
  endScreen(v, "Press Enter to View the Rest of The file");
  for (int item = 1; item <= formats::ItemCount; ++item) {
    readValue(v, itemName);
    readValue(v, itemEffect);
    printLine(v, "Item number" + screenNumber(item) + " is called " + itemName);
    // The one value that is interpreted: its decimal value picks the description.
    const double effect = formats::textToNumber(itemEffect);
    if (effect == formats::ItemEffectHeal)
      printLine(v, "This item can heal you up to 30 HP and has the limit quantity of 6");
    else if (effect == formats::ItemEffectPlain)
      printLine(v, "This is a special object that cannot be used nor does it have a quantity.");
  }
  endScreen(v, "Press Enter to Continue reading the rest of the File");
}

namespace {

// One screen of a gear table: five rows of name and power, with the kind's words. Each kind has
// texts of its own, so a kind that the file no longer reaches shows empty values.
void showGearPage(GameDataViewer& v, std::string_view rowLabel, std::string_view powerWords) {
  std::string gearName, gearPower;
  for (int row = 1; row <= formats::GearCount; ++row) {
    readValue(v, gearName);
    readValue(v, gearPower);
    printLine(v, std::string(rowLabel) + screenNumber(row) + " is called " + gearName);
    printLine(v, gearName + std::string(powerWords) + gearPower);
  }
  endScreen(v, "Press Enter to View the rest of the file");
}

}  // namespace

void showGearPages(GameDataViewer& v) {
  showGearPage(v, "Weapon number", "'s attack power is ");
  showGearPage(v, "Armor number", "'s defense power is ");
  showGearPage(v, "Shield number", "'s defense power is ");
}

void showMonsterPagesAndStartMap(GameDataViewer& v) {
  std::string monsterName, monsterHp, monsterAttack, monsterDefense, monsterAgility;
  std::string monsterImageFile, startMapFile;
  for (int monster = 1; monster <= formats::MonsterCount; ++monster) {
    if (beginsScreen(monster)) endScreen(v, "Press Enter to Continue Reading the File");
    readValue(v, monsterName);
    readValue(v, monsterHp);
    readValue(v, monsterAttack);
    readValue(v, monsterDefense);
    readValue(v, monsterAgility);
    readValue(v, monsterImageFile);
    printLine(v, "Monster" + screenNumber(monster) + "name is " + monsterName);
    printLine(v, monsterName + "'s Max Health is " + monsterHp);
    printLine(v, monsterName + "'s Attack is " + monsterAttack);
    printLine(v, monsterName + "'s Defense is " + monsterDefense);
    printLine(v, monsterName + "'s Agility is " + monsterAgility);
    printLine(v, monsterImageFile + " is the file which this monster's image is stored");
  }
  endScreen(v, "Press Enter to view the rest of the file");
  readValue(v, startMapFile);
  printLine(v, "The first map file to load at the new game is " + startMapFile);
  printLine(v, "Finish reading game's data");
  emptyLine(v);
  emptyLine(v);
}

}  // namespace lorepeek
