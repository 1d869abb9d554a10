// The game data editor: makes sure the current directory holds tile.lst and game.vek, creating
// each one that is missing from the author's typed answers.
#pragma once

#include "formats/game_data_file.h"
#include "programs/machine_console.h"
#include "pc/checked.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace lorepad {

const pc::ProgramInfo& programInfo();

struct GameDataEditor {
  explicit GameDataEditor(pc::Machine& m) : machine(m), console(m) {}

  pc::Machine& machine;
  programs::MachineConsole console;
  pc::Table<std::string> tileFiles{0, formats::TileCount};
  int checkingTileList = 0;
  int checkingGameData = 0;
  int lastErrorCode = 0;
  formats::GameDataAnswers answers;
};

void runGameDataEditor(pc::Machine& machine);
void askTileFileNames(GameDataEditor& editor);
void editGameData(GameDataEditor& editor);
void writeGameDataFile(GameDataEditor& editor);

}  // namespace lorepad
