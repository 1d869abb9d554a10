// The manager: a text-mode menu that starts the engine, every tool and the map maker through the
// command interpreter, and sets up a new game directory from the batch template vekdata.vdt.
//
// Setting up: run hubmenu in a directory that holds VEK.BAT and vekdata.vdt, such as the build's
// bin folder (where both lie beside the programs) or any game directory made from it. Key 1 copies
// vekdata.vdt to vekdata.bat here and runs it with the typed directory, which receives VEK.BAT,
// vekdata.vdt and the intro pictures and songs of this directory that it does not hold yet; the
// programs themselves are found beside hubmenu's executable or on PATH, so the author then runs
// hubmenu in the new directory and makes the game there. A copy that fails ends the program with
// status 1 and its reason on the screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "programs/machine_console.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace hubmenu {

const pc::ProgramInfo& programInfo();

// One entry of the menu that starts a program: its key, its line in the menu, the command line.
struct ProgramEntry {
  std::string_view key;
  std::string_view menuLine;
  std::string_view commandLine;
};

// The programs in menu order. The command lines go to the interpreter exactly as they stand.
inline constexpr std::array<ProgramEntry, 10> programTable{{
    {"2", "2) Test Game", "vek.bat"},
    {"3", "3) Tile Editor", "celldraw"},
    {"4", "4) Tile Viewer", "peeker"},
    {"5", "5) Create Game.VEK and Tile.lst", "lorepad"},
    {"6", "6) View Contents of Game.VEK", "lorepeek"},
    {"7", "7) Monster Image Editor", "foepaint"},
    {"8", "8) Import a BSAVED image as a tile", "CELLGRAB"},
    {"9", "9) Import a BSAVED image as a sprite", "HEROGRAB"},
    {"A", "A) Import a BSAVED image as a Monster Image", "FOEGRAB"},
    {"B", "B) Map Editor", "ATLASPAD"},
}};

struct ManagerMenu {
  explicit ManagerMenu(pc::Machine& m) : machine(m), console(m) {}

  pc::Machine& machine;
  programs::MachineConsole console;
  std::string menuChoice;   // the key of this pass, letters in capitals; "" when none waited
  std::string newGamePath;  // the directory typed for a new game
};

void runManagerMenu(pc::Machine& machine);
void drawManagerMenu(ManagerMenu& menu);
// The new game directory dialogue; the program ends after it.
void runNewGameDialogue(ManagerMenu& menu);

}  // namespace hubmenu
