#include "manager/hubmenu/manager_menu.h"

#include <string>

#include "formats/typed_answer.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/keys.h"
#include "pc/text.h"

namespace hubmenu {

namespace {

constexpr std::string_view NewGameKey = "1";

const ProgramEntry* entryFor(std::string_view key) {
  for (const ProgramEntry& entry : programTable)
    if (entry.key == key) return &entry;
  return nullptr;
}

// The interpreter splits its arguments on blanks and tabs, so a directory made of nothing else
// would reach the batch file as no argument at all and its copies would go astray.
bool holdsOnlyBlanks(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A directory with blanks goes to the batch file in double quotes, which keep it one argument.
std::string asArgument(const std::string& directory) {
  return directory.find_first_of(" \t") == std::string::npos ? directory : "\"" + directory + "\"";
}

// A copy that failed leaves the interpreter's message on the screen and says what was not copied
// where; the game directory is not ready, so the program ends with status 1.
void endOnTrouble(pc::Display& d, const pc::CommandOutcome& outcome) {
  if (!outcome.failed()) return;
  d.printLine(outcome.trouble);
  pc::endProgram(1);
}

}  // namespace

const pc::ProgramInfo& programInfo() {
  static const pc::ProgramInfo info{"hubmenu", "HUBMENU", "line No line number in "};
  return info;
}

void drawManagerMenu(ManagerMenu& menu) {
  pc::Display& d = menu.machine.display();
  d.cls();
  // The menu is laid out for 80 columns; only a graphics mode would have fewer.
  if (d.columns() != 80) menu.machine.setMode(pc::VideoMode::Text80);
  d.printLine("VEK Manager");
  d.newLine();
  d.printLine("This program is designed to help people use VEK");
  d.printLine("much more easily and to help manage their game.");
  d.newLine();
  d.printLine("Program Version 1.0 -- Designed for use of VEK version 1.0");
  d.newLine();
  d.printLine("Select an Option Below");
  d.newLine();
  d.printLine("1) Start a New Game");
  for (const ProgramEntry& entry : programTable) d.printLine(entry.menuLine);
  d.newLine();
  d.printLine("ESC - Exit");
}

void runNewGameDialogue(ManagerMenu& menu) {
  pc::Display& d = menu.machine.display();
  pc::Dos& dos = menu.machine.dos();
  d.printLine("Please Type in the full path of the");
  d.printLine("directory which to create the new");
  d.printLine("game. All directories must already exist.");
  d.printLine("Type in nothing to cancel.");
  menu.newGamePath = formats::readTypedAnswer(menu.console, "", false, formats::AnswerKind::Text);
  if (holdsOnlyBlanks(menu.newGamePath)) return;

  // Without a fresh copy of the template, an old vekdata.bat would run in its place.
  endOnTrouble(d, dos.runCommand("copy vekdata.vdt vekdata.bat"));
  endOnTrouble(d, dos.runCommand("vekdata.bat " + asArgument(menu.newGamePath)));

  d.cls();
  d.printLine("Files copied. You should run hubmenu");
  d.printLine("in your new game directory to edit your game.");
}

void runManagerMenu(pc::Machine& machine) {
  ManagerMenu menu(machine);
  drawManagerMenu(menu);
  for (;;) {
    menu.menuChoice = pc::asciiUpperCase(machine.inkey());
    if (menu.menuChoice == NewGameKey) {
      runNewGameDialogue(menu);
      return;
    }
    if (const ProgramEntry* entry = entryFor(menu.menuChoice)) {
      machine.dos().runCommand(entry->commandLine);
      drawManagerMenu(menu);
      continue;
    }
    if (menu.menuChoice == pc::keys::Esc) return;
  }
}

}  // namespace hubmenu
