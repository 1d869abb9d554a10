// The game data viewer: shows game.vek of the current directory page by page, every value after
// the magic decoded and printed behind its label. It changes nothing and writes no file.
#pragma once

#include <optional>
#include <string>

#include "formats/text_rules.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace lorepeek {

const pc::ProgramInfo& programInfo();

struct GameDataViewer {
  explicit GameDataViewer(pc::Machine& m) : machine(m) {}

  pc::Machine& machine;
  // game.vek while it is open; empty when it could not be opened.
  std::optional<formats::TextReader> file;
  std::string magic;
  // The number of the last failure that reached handleGameDataViewerError, 0 while none has.
  int lastErrorCode = 0;
  // False once a read of the file failed (and was passed over).
  bool fileShownWhole = true;
};

// The program. Ends through pc::endProgram: status 1 when a read of the file failed or the file
// was refused, 0 when the whole file was shown.
void runGameDataViewer(pc::Machine& machine);

// Ends the program with the invalid-file message unless the magic as read is the game data
// magic (exact, letter case included).
void checkGameDataMagic(GameDataViewer& viewer);
// Every failure after the banner comes here: a missing file ends the program with its message;
// any other failure is recorded and passed over, the failed step skipped.
void handleGameDataViewerError(GameDataViewer& viewer, int failureNumber);

// The page routines, called in this order; each reads exactly its part of the file and starts
// with all its values empty.
void showGameHeaderPage(GameDataViewer& viewer);
void showStartAndLevelPages(GameDataViewer& viewer);
void showCurrencyAndItemPages(GameDataViewer& viewer);
void showGearPages(GameDataViewer& viewer);
void showMonsterPagesAndStartMap(GameDataViewer& viewer);

}  // namespace lorepeek
