// A small complete game for the engine's tests, written with the formats' own writers into a
// fresh temporary directory that is the current directory while the fixture lives, and the
// means to run the engine (or one of its routines) on it under the replay host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "formats/game_data_file.h"
#include "formats/image_files.h"
#include "formats/map_file.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "testsupport/scratch_directory.h"

namespace engine::testing {

// A snapshot picture as the replay host wrote it: 320 x 200 for the graphics modes.
struct Picture {
  int width = 0, height = 0;
  std::vector<pc::Rgb> pixels;
  pc::Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool sameColor(const pc::Rgb& a, const pc::Rgb& b);

// One run of the engine (or of one routine) on a replay machine.
struct VekRun {
  int status = 0;
  int failure = 0;  // the failure number that ended a runInPlace, 0 for none
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<Engine> vek;
  std::vector<std::string> trace;
  std::filesystem::path snapDir;

  const pc::Display& display() const { return machine->display(); }
  EngineState& state() { return vek->state; }
  const EngineState& state() const { return vek->state; }
  // The text of a display row with the blanks at its end removed.
  std::string row(int r) const;
  int color(int r, int c) const { return display().cell(r, c).fg; }
  bool traced(std::string_view line) const;
  // The position of the first trace line equal to `line`, or -1.
  int traceIndex(std::string_view line) const;
  // The position of the first trace line that starts with `prefix`, or -1.
  int traceIndexWith(std::string_view prefix) const;
  // The trace lines that start with `prefix`.
  std::vector<std::string> tracedWith(std::string_view prefix) const;
  // A snapshot's text rows (blanks at the ends of rows removed) and its picture.
  std::vector<std::string> snapText(const std::string& name) const;
  Picture snapPicture(const std::string& name) const;
};

struct FixtureGame {
  // Writes the whole game into a fresh directory and makes it the current directory; at the
  // end the directory the test started in comes back and the game's directory is removed.
  FixtureGame();

  // What game.vek and tile.lst are written from; change them and write again.
  formats::GameDataAnswers answers;
  pc::Table<std::string> tileNames{0, 10};
  void writeGameData() const;
  void writeTileList() const;

  void write(const std::string& name, std::string_view bytes) const;
  void remove(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;

  // The whole engine, as `vek` runs it.
  VekRun run(const std::string& script) const;
  // One routine on a fresh Engine inside the program frame (so that its way out ends the run),
  // after `prepare` has set up the machine and the state.
  VekRun runRoutine(const std::string& script, const std::function<void(Engine&)>& routine,
                    const std::function<void(Engine&)>& prepare = {}) const;
  // A machine and an Engine without the program frame, for routines that return.
  VekRun engineOn(const std::string& script) const;
  // One routine on a fresh Engine outside the program frame, so that the screen it leaves stays
  // on the display to be read: a way out (or the script's end) gives the status, a failure
  // status 1 and its number.
  VekRun runInPlace(const std::string& script, const std::function<void(Engine&)>& routine,
                    const std::function<void(Engine&)>& prepare = {}) const;

  std::filesystem::path gameDir, outDir;

 private:
  testsupport::ScratchDirectory rootDir_{"fixture"};
  std::optional<testsupport::CurrentDirectory> inGameDir_;
};

// ---- the pieces of the game, for tests that write their own variants ----
// The colour of pixel (x, y) of fixture tile t: its own colour with a white top-left corner.
int tileColor(int t, int x, int y);
formats::ImageGrid tileGrid(int t);
// The fixture sprite: colour 0 around a body of colour 14 with a colour 15 eye.
formats::ImageGrid spriteGrid();
formats::ImageGrid monsterGrid(int color);
// A map of walkable tile 1 with a wall (tile 2) at column 5, row 4, beside the start cell (3, 4):
// edges closed, no warp point, no event, no hidden monster. start.map plays town.mid and
// second.map cave.mid.
formats::MapData fixtureMap(const std::string& song);
// A standard MIDI file that plays one note for `seconds`.
std::string songBytes(double seconds);
// The value of the intro picture at (x, y), 1-based: every colour but black, so that the picture
// stands out from the black around it.
int introPictureValue(int x, int y);
// vekbios.vbf with the given values, `perLine` of them to a line.
std::string introPictureBytes(const std::vector<int>& values, int perLine = 25);
std::vector<int> introPictureValues();

// ---- play on the map without the start-up (for map events, battles, screens and saves) ----
// In the 16-colour play mode: reads game.vek and tile.lst, prepares the tile and sprite images,
// and enters curMap (the game's first map unless set) as a new game called "Hero" at the start
// cell, as the start-up leaves it before its main loop.
void startPlay(Engine& vek);
// The main loop's passes, as the start-up runs them: the key, the music poll and one map step,
// until the player quits (then the closing screen) or the script ends.
[[noreturn]] void playPasses(Engine& vek);

}  // namespace engine::testing
