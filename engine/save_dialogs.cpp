// Saved games: writing and reading the save file against the running game, and the save (F5) and
// load (F7, RESTORE OLD GAME) dialogs that list the saved games and ask for a file name.
#include <initializer_list>
#include <string>

#include "engine/engine.h"
#include "programs/machine_console.h"
#include "formats/save_file.h"
#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/text.h"
#include "pc/waits.h"

namespace engine {

namespace {

const char* const SavedGamesPattern = "*.vsv";

formats::SaveRecord recordOf(const EngineState& s) {
  const PlayerState& p = s.player;
  formats::SaveRecord r;
  r.prevMap = s.prevMap;
  r.curMap = s.curMap;
  r.playerX = p.playerX;
  r.playerY = p.playerY;
  r.playerLevel = p.playerLevel;
  r.playerHp = p.playerHp;
  r.equippedWeapon = p.equippedWeapon;
  r.equippedShield = p.equippedShield;
  r.equippedArmor = p.equippedArmor;
  r.playerName = p.playerName;
  r.playerExperience = p.playerExperience;
  r.playerGold = p.playerGold;
  for (int i = 1; i <= ItemCount; ++i) r.itemCount(i) = p.itemCount(i);
  return r;
}

void restore(EngineState& s, const formats::SaveRecord& r) {
  PlayerState& p = s.player;
  s.prevMap = r.prevMap;
  s.curMap = r.curMap;
  p.playerX = r.playerX;
  p.playerY = r.playerY;
  p.playerLevel = r.playerLevel;
  p.playerHp = r.playerHp;
  p.equippedWeapon = r.equippedWeapon;
  p.equippedShield = r.equippedShield;
  p.equippedArmor = r.equippedArmor;
  p.playerName = r.playerName;
  p.playerExperience = r.playerExperience;
  p.playerGold = r.playerGold;
  for (int i = 1; i <= ItemCount; ++i) p.itemCount(i) = r.itemCount(i);
}

// The dialogs' common part: the saved games, the Enter wait, the instructions and the typed file
// name, exactly as the answer gives it. A name of blanks alone is no name: the map is shown again
// and the answer is empty.
std::string askSaveFileName(Engine& vek, std::initializer_list<const char*> instructions) {
  pc::Display& d = vek.display();
  d.cls();
  d.printLine("Previous saved games...");
  vek.machine.dos().listMatchingFiles(SavedGamesPattern);
  pc::waitForEnterPollingMusic(vek.machine);
  printLines(d, instructions);
  programs::MachineConsole console(vek.machine);
  const std::string name = formats::readTypedAnswer(console, "", false, formats::AnswerKind::Text);
  if (!pc::trimRight(name).empty()) return name;
  refreshMapView(vek);
  return std::string();
}

// A name that cannot be used as typed: one DOS refuses, a missing file or directory, something
// that is no file, a file that may not be written. Failures of the file's contents or the disk
// are not among them.
bool isFailureOfTheName(int failureNumber) {
  switch (failureNumber) {
    case pc::failure::FileNotFound:
    case pc::failure::BadFileName:
    case pc::failure::PermissionDenied:
    case pc::failure::PathFileAccessError:
    case pc::failure::PathNotFound:
      return true;
    default:
      return false;
  }
}

// Runs the dialog's file step. A mistyped name must not cost the game: its failure is shown, and
// after Enter the dialog ends as if cancelled. Answers whether the step went through.
template <typename Step>
bool tryFileStep(Engine& vek, Step&& step) {
  try {
    step();
    return true;
  } catch (const pc::Failure& f) {
    if (!isFailureOfTheName(f.number)) throw;
    vek.display().printLine(pc::failureText(f.number));
    pc::waitForEnterPollingMusic(vek.machine);
    refreshMapView(vek);
    return false;
  }
}

}  // namespace

void writeSaveFile(Engine& vek, const std::string& fileName) {
  const EngineState& s = vek.state;
  // Everything is encoded before the file is touched, and an existing save of that name is
  // replaced only by a completely written new one: a save that fails leaves the old one whole.
  const std::string bytes = formats::saveFileBytes(formats::gameIdentity(s.game), recordOf(s));
  vek.machine.dos().writeFileReplacing(fileName, bytes);
}

void readSaveFile(Engine& vek, const std::string& fileName) {
  EngineState& s = vek.state;
  formats::TextReader file(vek.machine.dos().readFile(fileName, formats::textFileLimit(formats::SaveFieldCount)));
  // Every check and every conversion is done before the first value is restored.
  const formats::SaveRecord record = formats::readSaveFile(file, formats::gameIdentity(s.game));
  restore(s, record);
}

void saveGameDialog(Engine& vek) {
  pc::Display& d = vek.display();
  const std::string name = askSaveFileName(
      vek, {"Please type in a file name for your", "save game. It cannot have more than",
            "eight characters. If a file already", "exist it will be overwritten.",
            "Warning: Don't choose temp.vsv.", "It is a temporary file that is",
            "deleted after gameplay.", "Press Enter without typing", "anything to cancel."});
  if (name.empty()) return;
  if (!tryFileStep(vek, [&] { writeSaveFile(vek, name); })) return;
  d.printLine("Game saved! Press Enter to continue.");
  pc::waitForEnterPollingMusic(vek.machine);
  refreshMapView(vek);
}

void loadGameDialog(Engine& vek) {
  EngineState& s = vek.state;
  pc::Display& d = vek.display();
  d.setColor(15, 0);
  const std::string name = askSaveFileName(
      vek, {"Please type in a file name for the", "save game to load.",
            "Warning: Don't choose temp.vsv.", "It is a temporary file that is",
            "deleted after gameplay.", "Press Enter without typing", "anything to cancel."});
  if (name.empty()) return;
  if (!tryFileStep(vek, [&] { readSaveFile(vek, name); })) return;
  d.printLine("Game Loaded. Press Enter to continue.");
  pc::waitForEnterPollingMusic(vek.machine);
  // The next map step enters the restored map (from the options menu, the start-up does).
  s.gameLoaded = Yes;
}

}  // namespace engine
