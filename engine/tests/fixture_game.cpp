/*
 * Writes a small complete game to disk, runs the engine on it with scripted keys and reads back
 * what happened. The constructor turns the answers, grids, songs and maps built here into files;
 * engineOn then makes a replay machine and an engine on it, and the two run functions call prepare
 * before the routine and load the trace afterwards. The returned VekRun answers from the live
 * display, the trace and the snapshots in outDir. Runs on one fixture share its files, so changes
 * made by one are seen by the next. startPlay must come before playPasses, which expects a map
 * already entered.
 */
#include "engine/tests/fixture_game.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/dos.h"
#include "pc/midi_writer.h"
#include "pc/music.h"
#include "testsupport/png_reader.h"
#include "pc/program.h"
#include "testsupport/test_support.h"

namespace engine::testing {

namespace fs = std::filesystem;

namespace {

const pc::ProgramInfo VekInfo{"vek", "VEK", ""};

std::string readWholeFile(const fs::path& path) {
  // Binary mode keeps CR LF pairs as they are. A file that cannot be opened throws, an empty one
  // gives an empty string.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string trimEnd(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// Reads back the replay host's snapshots (8-bit RGB).
Picture decodeSnapshotPng(const std::string& png) {
  const testsupport::RgbImage image = testsupport::readRgbPng(png);
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    picture.pixels.push_back(
        pc::Rgb{uint8_t(image.rgb[i]), uint8_t(image.rgb[i + 1]), uint8_t(image.rgb[i + 2])});
  return picture;
}

formats::GameDataAnswers fixtureAnswers() {
  formats::GameDataAnswers a;
  a.gameTitle = "Fixture Quest";
  a.gameAuthor = "Test Author";
  a.gameVersion = "1.0";
  a.gameYear = "2024";
  a.startX = 3;
  a.startY = 4;
  for (int level = 1; level <= 10; ++level) {
    a.levelMaxHp(level) = static_cast<float>(20 + 10 * level);
    a.levelStrength(level) = static_cast<float>(4 + level);
    a.levelAgility(level) = static_cast<float>(3 + level);
    a.levelVitality(level) = static_cast<float>(2 + level);
    // The last level has nothing further to reach, so its figure is 0; level 1 needs 10 and level
    // 9 needs 90.
    a.levelExpToNext(level) = level < 10 ? static_cast<float>(10 * level) : 0.0f;
  }
  a.currencyName = "Gold";
  const char* itemNames[] = {"", "Potion", "Key", "Elixir", "Map", "Lamp", "Rope"};
  // 1 makes an item a healing one and 2 a plain one, so potion and elixir heal. Entry 0 of the
  // names is a filler for the numbering from 1.
  for (int i = 1; i <= 6; ++i) a.items(i) = {itemNames[i], i == 1 || i == 3 ? 1.0f : 2.0f};
  for (int i = 1; i <= 5; ++i) {
    a.weapons(i) = {"Sword " + std::to_string(i), static_cast<float>(i)};
    a.armors(i) = {"Armour " + std::to_string(i), static_cast<float>(i)};
    a.shields(i) = {"Shield " + std::to_string(i), static_cast<float>(i)};
  }
  for (int k = 1; k <= 10; ++k)
    a.monsters(k) = {"Monster " + std::to_string(k), static_cast<float>(5 + k),
                     static_cast<float>(3 + k), static_cast<float>(1 + k),
                     static_cast<float>(2 + k), "foe" + std::to_string(k) + ".vmi"};
  a.startMapFile = "start.map";
  return a;
}

}  // namespace

bool sameColor(const pc::Rgb& a, const pc::Rgb& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// ---- the pieces ----

int tileColor(int t, int x, int y) { return x == 1 && y == 1 ? 15 : t; }

// Tile t is filled with colour t, so a pixel on the screen tells which tile was drawn; the corner
// pixel in 15 marks where each one begins.
formats::ImageGrid tileGrid(int t) {
  formats::ImageGrid grid(formats::TileSize, formats::TileSize);
  for (int y = 1; y <= formats::TileSize; ++y)
    for (int x = 1; x <= formats::TileSize; ++x) grid(x, y) = static_cast<int16_t>(tileColor(t, x, y));
  return grid;
}

// An 8 by 8 square in the middle of the cell, with one pixel off its centre in another colour: a
// mirrored copy would have it at 10 and not at 7.
formats::ImageGrid spriteGrid() {
  formats::ImageGrid grid(formats::TileSize, formats::TileSize);
  for (int y = 5; y <= 12; ++y)
    for (int x = 5; x <= 12; ++x) grid(x, y) = 14;
  grid(7, 7) = 15;
  return grid;
}

// Two areas meet after column 19, the right one in the next colour; 15 wraps to 0 to stay within
// 16 colours.
formats::ImageGrid monsterGrid(int color) {
  formats::ImageGrid grid(formats::MonsterImageWidth, formats::MonsterImageHeight);
  for (int y = 1; y <= formats::MonsterImageHeight; ++y)
    for (int x = 1; x <= formats::MonsterImageWidth; ++x)
      grid(x, y) = static_cast<int16_t>(x <= 19 ? color : (color + 1) % 16);
  return grid;
}

std::string songBytes(double seconds) {
  // 480 ticks a quarter note at 120 beats a minute: 960 ticks a second.
  const auto ticks = static_cast<uint32_t>(seconds * 960.0 + 0.5);
  pc::MidiTrackWriter track;
  // One note held for the whole length makes the song last: 0.5 seconds come to 480 ticks, 30 to
  // 28800.
  track.tempo(0, 500000).programChange(0, 0, 0).noteOn(0, 0, 60, 100).noteOff(ticks, 0, 60).endOfTrack();
  return pc::writeMidiFile(0, 480, {track});
}

// Stays within 1 to 247 for pixels counted from 1: (1, 1) gives 1 + 20 = 21.
int introPictureValue(int x, int y) { return 1 + (x * 7 + y * 13) % 247; }

std::vector<int> introPictureValues() {
  std::vector<int> values;
  for (int y = 1; y <= 156; ++y)
    for (int x = 1; x <= 275; ++x) values.push_back(introPictureValue(x, y));
  return values;
}

std::string introPictureBytes(const std::vector<int>& values, int perLine) {
  std::string text;
  // Commas separate the values of a line, and CR LF follows each full line and the last value, so
  // a short last line is closed too. perLine must be at least 1, as it is a divisor.
  for (size_t i = 0; i < values.size(); ++i) {
    text += std::to_string(values[i]);
    text += (i + 1) % perLine == 0 || i + 1 == values.size() ? "\r\n" : ",";
  }
  return text;
}

formats::MapData fixtureMap(const std::string& song) {
  formats::MapData map;
  for (int r = 1; r <= formats::MapRows; ++r)
    for (int c = 1; c <= formats::MapColumns; ++c) map.mapTiles(c - 1, r - 1) = 1;
  // mapTiles counts from 0 and cells from 1, hence the - 1. From the start at (3, 4) the player
  // can go one step right before this wall.
  map.mapTiles(5 - 1, 4 - 1) = 2;  // a wall beside the start cell
  // Edges closed, no warp point, no event, no hidden monster.
  map.mapMusic = song;
  return map;
}

// ---- the fixture ----

FixtureGame::FixtureGame() : answers(fixtureAnswers()) {
  gameDir = rootDir_ / "game";
  outDir = rootDir_ / "out";
  fs::create_directory(gameDir);
  fs::create_directory(outDir);
  // Both directories have to exist before this and before the first write below.
  inGameDir_.emplace(gameDir);

  for (int t = 1; t <= 10; ++t) tileNames(t) = "tile" + std::to_string(t) + ".vtl";
  writeGameData();
  writeTileList();
  // Tile 2 is a wall; the others can be walked on.
  for (int t = 1; t <= 10; ++t) write(tileNames(t), formats::tileImageBytes(tileGrid(t), t == 2));
  write("ego.vsp", formats::spriteImageBytes(spriteGrid()));
  for (int k = 1; k <= 10; ++k)
    write("foe" + std::to_string(k) + ".vmi", formats::monsterImageBytes(monsterGrid(k % 16)));
  // Half a second each; a test that needs a song still playing writes a longer one over it.
  for (const char* song : {"zavrin.mid", "title.mid", "options.mid", "battle.mid", "death.mid",
                           "town.mid", "cave.mid"})
    write(song, songBytes(0.5));
  write("start.map", formats::mapFileBytes(fixtureMap("town.mid")));
  write("second.map", formats::mapFileBytes(fixtureMap("cave.mid")));
  write("vekbios.vbf", introPictureBytes(introPictureValues()));
  write("egabios.vbf", "10,10\r\n300,190\r\n160,100\r\n");
}

// Writes the answers as they are at the call, so a test that changes them must call this again
// before it runs the engine.
void FixtureGame::writeGameData() const { write("game.vek", formats::gameDataFileBytes(answers)); }

// Renews the list alone: a name changed in tileNames also needs a tile file written under it.
void FixtureGame::writeTileList() const { write("tile.lst", formats::tileListBytes(tileNames)); }

void FixtureGame::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(gameDir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

void FixtureGame::remove(const std::string& name) const { fs::remove(gameDir / name); }

bool FixtureGame::exists(const std::string& name) const { return fs::exists(gameDir / name); }

std::string FixtureGame::read(const std::string& name) const { return readWholeFile(gameDir / name); }

VekRun FixtureGame::engineOn(const std::string& script) const {
  VekRun r;
  r.snapDir = outDir;
  const fs::path tracePath = outDir / "trace.txt";
  // Each run starts its own trace, or lines of an earlier run on this fixture could satisfy a
  // check.
  fs::remove(tracePath);
  r.machine = pc::Machine::forReplay("vek", script, outDir.string(), tracePath.string());
  r.vek.reset(new Engine{*r.machine});
  return r;
}

// Runs prepare and routine together as the body of a program, and the status is what runProgramOn
// returns for it. A failure in prepare is therefore met in the same way as one in the routine.
VekRun FixtureGame::runRoutine(const std::string& script,
                               const std::function<void(Engine&)>& routine,
                               const std::function<void(Engine&)>& prepare) const {
  VekRun r = engineOn(script);
  Engine& vek = *r.vek;
  r.status = pc::runProgramOn(*r.machine, VekInfo, {},
                              [&](pc::Machine&, const std::vector<std::string>&) {
                                if (prepare) prepare(vek);
                                routine(vek);
                              });
  r.trace = testsupport::splitLines(readWholeFile(outDir / "trace.txt"));
  return r;
}

// Calls the routine directly, which suits screens that return to their caller. A program end gives
// its own status, such as 124 for a script that ran out; a failure gives 1 and its number; a plain
// return leaves the status untouched. Other exceptions pass on to the test.
VekRun FixtureGame::runInPlace(const std::string& script,
                               const std::function<void(Engine&)>& routine,
                               const std::function<void(Engine&)>& prepare) const {
  VekRun r = engineOn(script);
  try {
    if (prepare) prepare(*r.vek);
    routine(*r.vek);
  } catch (const pc::ProgramEnd& end) {
    r.status = end.status;
  } catch (const pc::Failure& f) {
    r.status = 1;
    r.failure = f.number;
  }
  r.trace = testsupport::splitLines(readWholeFile(outDir / "trace.txt"));
  return r;
}

VekRun FixtureGame::run(const std::string& script) const {
  return runRoutine(script, [](Engine& vek) { runEngine(vek); });
}

// ---- reading a run ----

std::string VekRun::row(int r) const { return trimEnd(display().rowText(r)); }

bool VekRun::traced(std::string_view line) const { return traceIndex(line) >= 0; }

// The whole line must match, unlike in the prefix searches below; the first match counts, and -1
// means none.
int VekRun::traceIndex(std::string_view line) const {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == line) return static_cast<int>(i);
  return -1;
}

int VekRun::traceIndexWith(std::string_view prefix) const {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> VekRun::tracedWith(std::string_view prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : trace)
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

std::vector<std::string> VekRun::snapText(const std::string& name) const {
  // Throws if no snapshot of that name was taken. Screen row 1 comes out at index 0.
  std::istringstream lines(readWholeFile(snapDir / (name + ".txt")));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(trimEnd(line));
  return rows;
}

Picture VekRun::snapPicture(const std::string& name) const {
  return decodeSnapshotPng(readWholeFile(snapDir / (name + ".png")));
}

// ---- play on the map without the start-up ----

void startPlay(Engine& vek) {
  EngineState& s = vek.state;
  vek.machine.setMode(pc::VideoMode::Ega16);
  formats::TextReader data(vek.machine.dos().readFile("game.vek"));
  s.game = formats::readGameDataFile(data);
  formats::TextReader tiles(vek.machine.dos().readFile("tile.lst"));
  s.tileFiles = formats::readTileList(tiles);
  prepareTileImages(vek);
  preparePlayerSprite(vek);
  s.player.playerX = s.game.startX;
  s.player.playerY = s.game.startY;
  s.player.playerName = formats::fixedWidth("Hero", 12);
  // A map set before the call is kept, so a test can start on one other than the game's own.
  if (s.curMap.empty()) s.curMap = s.game.startMapFile;
  s.debugLine = No;
  s.gameLoaded = No;
  enterMap(vek);
  initPlayerStats(vek);
}

void playPasses(Engine& vek) {
  EngineState& s = vek.state;
  // A quit ends the loop and leads to the closing screen. When the script runs out first, an
  // exception leaves the loop and that screen is not drawn.
  do {
    s.currentKey = vek.machine.inkey();
    vek.machine.music().loopMidi();
    runMapStep(vek);
  } while (s.quitRequested != 1);
  showClosingScreen(vek);
}

}  // namespace engine::testing
