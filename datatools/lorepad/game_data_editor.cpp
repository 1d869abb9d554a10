#include "datatools/lorepad/game_data_editor.h"

#include <string>

#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/failure.h"

namespace lorepad {

namespace {

using formats::AnswerKind;

void printLine(GameDataEditor& ed, std::string_view text) { ed.machine.display().printLine(text); }

// Opens the file for reading and closes it again. Answers the failure number of the open, 0 when
// it opened.
int testOpen(GameDataEditor& ed, const std::string& name) {
  try {
    ed.machine.dos().testOpen(name);
    return 0;
  } catch (const pc::Failure& f) {
    ed.lastErrorCode = f.number;
    return f.number;
  }
}

std::string textAnswer(GameDataEditor& ed) {
  return formats::readTypedAnswer(ed.console, "", false, AnswerKind::SevenBitText);
}

std::string textAnswer(GameDataEditor& ed, std::string_view prompt) {
  return formats::readTypedAnswer(ed.console, prompt, true, AnswerKind::SevenBitText);
}

float numberAnswer(GameDataEditor& ed) { return formats::readNumberAnswer(ed.console, "", false); }

float numberAnswer(GameDataEditor& ed, std::string_view prompt) {
  return formats::readNumberAnswer(ed.console, prompt, true);
}

// One coordinate of the start cell, asked again until it lies in 1..highest; every asking starts
// after its blank lines.
float askStartCoordinate(GameDataEditor& ed, int blankLines, std::string_view axis, int highest) {
  const std::string range = "1-" + std::to_string(highest);
  for (;;) {
    for (int i = 0; i < blankLines; ++i) ed.machine.display().newLine();
    printLine(ed, "Name the " + std::string(axis) +
                      " position of where to place the player at startup (" + range + ")");
    const float answer = numberAnswer(ed);
    if (!(answer > highest || answer < 1)) return answer;
    printLine(ed, "Must be " + range);
  }
}

void createTileList(GameDataEditor& ed) {
  printLine(ed, "tile.lst doesn't exist");
  printLine(ed, "You must create it now.");
  askTileFileNames(ed);
  std::string bytes;
  for (int n = 1; n <= formats::TileCount; ++n) formats::writeTextLine(bytes, ed.tileFiles(n));
  // A run that fails half-way leaves no half-written list behind.
  ed.machine.dos().writeFileReplacing("tile.lst", bytes);
}

// One table of rows of the questionnaire: the empty line, the heading, and for every row its
// label line followed by the row's questions.
template <typename AskRow>
void askRows(GameDataEditor& ed, std::string_view heading, std::string_view label, int rows,
             AskRow askRow) {
  ed.machine.display().newLine();
  printLine(ed, heading);
  for (int i = 1; i <= rows; ++i) {
    printLine(ed, std::string(label) + formats::screenNumber(i));
    askRow(i);
  }
}

}  // namespace

const pc::ProgramInfo& programInfo() {
  static const pc::ProgramInfo info{"lorepad", "LOREPAD", "line 0 of "};
  return info;
}

void runGameDataEditor(pc::Machine& machine) {
  GameDataEditor ed(machine);
  pc::Display& d = machine.display();
  d.cls();
  printLine(ed, std::string(30, ' ') + "VEK GAME DATA EDITOR");
  printLine(ed, std::string(20, ' ') + "This program edits stats, monster data, etc.");
  d.newLine();
  d.newLine();

  printLine(ed, "checking tile.lst");
  ed.checkingTileList = 1;
  // Only a missing file is created; any other failure of the test counts the file as present.
  if (testOpen(ed, "tile.lst") == pc::failure::FileNotFound) createTileList(ed);

  printLine(ed, "Check ok");
  ed.checkingTileList = 0;
  ed.checkingGameData = 1;
  printLine(ed, "Checking game.vek");
  if (testOpen(ed, "game.vek") == pc::failure::FileNotFound) {
    printLine(ed, "Game.VEK doesn't exist");
    printLine(ed, "Now loading the editor");
    editGameData(ed);
    writeGameDataFile(ed);
  }
}

void askTileFileNames(GameDataEditor& ed) {
  printLine(ed, "Please type in the tiles for tile.lst");
  for (int n = 1; n <= formats::TileCount; ++n) {
    ed.machine.dos().runCommand("dir *.vtl /w /p");
    printLine(ed, "What is the tile file for no." + std::to_string(n) + "?");
    ed.tileFiles(n) = formats::readTypedAnswer(ed.console, "", true, AnswerKind::Text);
  }
}

void editGameData(GameDataEditor& ed) {
  pc::Display& d = ed.machine.display();
  formats::GameDataAnswers& a = ed.answers;

  printLine(ed, "GAME.VEK EDITOR");
  printLine(ed, "GAME.VEK stores most game data such as monster stats, items, etc.");

  printLine(ed, "What is the name of your game?");
  a.gameTitle = textAnswer(ed);
  printLine(ed, "What is the author of this game?");
  a.gameAuthor = textAnswer(ed);
  printLine(ed, "What is the game's version?");
  a.gameVersion = textAnswer(ed);
  printLine(ed, "What is the year this game was made");
  a.gameYear = textAnswer(ed);

  a.startX = askStartCoordinate(ed, 2, "x", formats::MapColumns);
  a.startY = askStartCoordinate(ed, 1, "y", formats::MapRows);

  d.newLine();
  d.newLine();
  printLine(ed, "Player Level Editor");
  for (int level = 1; level <= formats::LevelCount; ++level) {
    printLine(ed, "Level:" + formats::screenNumber(level));
    a.levelMaxHp(level) = numberAnswer(ed, "Players MAX HP");
    a.levelStrength(level) = numberAnswer(ed, "Players Strength");
    a.levelAgility(level) = numberAnswer(ed, "Players Aglility");
    a.levelVitality(level) = numberAnswer(ed, "Players Guard");
    // There is no level after the last, so its experience is never asked and stays 0.
    if (level != formats::LevelCount) a.levelExpToNext(level) = numberAnswer(ed, "Experience Needed for Next Level");
  }

  d.newLine();
  a.currencyName = textAnswer(ed, "Please type in the name of the game's currency (eg. gold, gil)");

  askRows(ed, "Item Editor", "item #", formats::ItemCount, [&](int i) {
    a.items(i).itemName = textAnswer(ed, "Name of Item");
    printLine(ed, "Effet: 1 = heal 30 HP 2 = normal object");
    a.items(i).itemEffect = numberAnswer(ed);
  });
  askRows(ed, "Weapon Editor", "Weapon #", formats::GearCount, [&](int i) {
    a.weapons(i).gearName = textAnswer(ed, "Name of Weapon");
    a.weapons(i).gearPower = numberAnswer(ed, "Attack power bonus");
  });
  askRows(ed, "Armor Editor", "Armor #", formats::GearCount, [&](int i) {
    a.armors(i).gearName = textAnswer(ed, "Name of Armor");
    a.armors(i).gearPower = numberAnswer(ed, "Defense power bonus");
  });
  askRows(ed, "Shield Editor", "Shield #", formats::GearCount, [&](int i) {
    a.shields(i).gearName = textAnswer(ed, "Name of Shield");
    a.shields(i).gearPower = numberAnswer(ed, "Defense power bonus");
  });
  askRows(ed, "Monster Editor", "Monster #", formats::MonsterCount, [&](int i) {
    auto& m = a.monsters(i);
    m.monsterName = textAnswer(ed, "Name of Monster");
    m.monsterHp = numberAnswer(ed, "Monster's Health");
    m.monsterAttack = numberAnswer(ed, "Monster's attack");
    m.monsterDefense = numberAnswer(ed, "Monster's Defense");
    m.monsterAgility = numberAnswer(ed, "Monster's Agility");
    m.monsterImageFile = textAnswer(ed, "Monster's Graphic Image File");
  });

  d.newLine();
  printLine(ed, "Type the filename of the first map to load");
  a.startMapFile = textAnswer(ed);
}

void writeGameDataFile(GameDataEditor& ed) {
  // The whole file is encoded before anything is written, and it replaces nothing until it is
  // complete, so an interrupted run never leaves a half-written game.vek.
  ed.machine.dos().writeFileReplacing("game.vek", formats::gameDataFileBytes(ed.answers));
}

}  // namespace lorepad
