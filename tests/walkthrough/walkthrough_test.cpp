// A new game made the way the README's "Making a game" tells it, with the built programs: the
// manager sets up a new directory, lorepad answers its questions from a pipe, celldraw paints a
// tile and the hero, foepaint a monster, atlaspad makes the map from a source, and vek plays it
// from the intro through the title and the options to the map and into a battle. Each program runs
// headless under the replay host, as the author would run it from the manager in that directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/game_data_file.h"
#include "formats/image_files.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFileBytes;
using testsupport::splitLines;
using testsupport::writeFileBytes;

const fs::path kBin = VEK_BIN_DIR;

// What the author types into lorepad, in its order: the ten tiles (one painted tile serves for
// all), title, author, version, year, the start cell, ten levels, the currency, six items, five of
// each kind of gear, ten monsters (all of the one painted image) and the first map.
std::string loreAnswers() {
  std::string a;
  for (int t = 1; t <= 10; ++t) a += "grass.vtl\n";
  a += "First Steps\nA New Author\n1.0\n2026\n10\n6\n";
  for (int level = 1; level <= 10; ++level) {
    a += std::to_string(20 + 5 * level) + "\n" + std::to_string(4 + level) + "\n" +
         std::to_string(4 + level) + "\n" + std::to_string(1 + level) + "\n";
    if (level < 10) a += std::to_string(4 * level) + "\n";
  }
  a += "gold\n";
  for (int i = 1; i <= 6; ++i) a += "Herb " + std::to_string(i) + "\n1\n";
  for (const char* kind : {"Blade", "Coat", "Shield"})
    for (int i = 1; i <= 5; ++i) a += std::string(kind) + " " + std::to_string(i) + "\n" + std::to_string(i) + "\n";
  for (int m = 1; m <= 10; ++m) a += "Mouse " + std::to_string(m) + "\n3\n1\n0\n1\nfoe.vmi\n";
  return a + "start.map\n";
}

// A meadow of the one walkable tile, closed on every side, full of hidden monsters of kind 1.
std::string mapSource() {
  std::string s = "tiles\n";
  for (int row = 1; row <= 12; ++row) s += std::string(20, '1') + "\n";
  return s + "exit up closed\nexit down closed\nexit left closed\nexit right closed\n"
             "text 1 A quiet meadow.\nencounters 40\nmonsters 1\n";
}

class Walkthrough : public testsupport::ScratchDirectoryTest {
 protected:
  // Runs PROGRAM (from bin) in DIRECTORY, on a replay script or with standard input from a file;
  // answers the exit status. Output goes to NAME.out, the trace to NAME.trace, snapshots to snaps/.
  int run(const fs::path& directory, const std::string& program, const std::string& name,
          const std::string& script, const std::string& input = "") {
    fs::create_directories(dir_ / "snaps");
    std::string command = "cd '" + directory.string() + "' && ";
    if (!script.empty()) {
      writeFileBytes(dir_ / (name + ".script"), script);
      command += "VEKPC_REPLAY='" + (dir_ / (name + ".script")).string() + "' VEKPC_SNAPDIR='" +
                 (dir_ / "snaps").string() + "' VEKPC_TRACE='" + (dir_ / (name + ".trace")).string() + "' ";
    }
    command += "'" + (kBin / program).string() + "'";
    if (!input.empty()) {
      writeFileBytes(dir_ / (name + ".in"), input);
      command += " < '" + (dir_ / (name + ".in")).string() + "'";
    } else {
      command += " < /dev/null";
    }
    command += " > '" + (dir_ / (name + ".out")).string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out(const std::string& name) { return readFileBytes(dir_ / (name + ".out")); }
  std::vector<std::string> trace(const std::string& name) {
    return splitLines(readFileBytes(dir_ / (name + ".trace")));
  }
  // Row `row` (from 1) of a snapshot's text screen.
  std::string row(const std::string& snap, int row) {
    const std::vector<std::string> rows = splitLines(readFileBytes(dir_ / "snaps" / (snap + ".txt")));
    return row <= static_cast<int>(rows.size()) ? pc::trimRight(rows[static_cast<size_t>(row - 1)]) : "";
  }
};

// A colour key, then the mouse off the grid, so that the key's pass ends before painting begins.
std::string colourKey(char key) { return std::string("key ") + key + "\nmouse 600 190 0\n"; }

// The mouse inside the box of image pixel (x, y) of the editors' grid, in driver units.
std::string paintPixel(int x, int y) {
  return "mouse " + std::to_string(2 * (4 * x + 1)) + " " + std::to_string(4 * y + 2) + " 1\n"
         "mouse 600 190 0\n";
}

TEST_F(Walkthrough, FromAnEmptyDirectoryToABattle) {
  // mkdir /home/me/mygame; cd build/bin && ./hubmenu; 1 and the directory's full path.
  const fs::path game = dir_ / "my game";
  fs::create_directories(game);
  ASSERT_EQ(run(kBin, "hubmenu", "hubmenu", "key 1\nline \"" + game.string() + "\"\n"), 0) << out("hubmenu");
  for (const char* name : {"VEK.BAT", "vekdata.vdt", "vekbios.vbf", "egabios.vbf", "zavrin.mid",
                           "title.mid", "options.mid", "battle.mid", "death.mid"})
    EXPECT_EQ(readFileBytes(game / name), readFileBytes(kBin / name)) << name;

  // 5: lorepad asks, the author answers line by line.
  ASSERT_EQ(run(game, "lorepad", "lorepad", "", loreAnswers()), 0) << out("lorepad");
  formats::TextReader gameData(readFileBytes(game / "game.vek"));
  const formats::GameData data = formats::readGameDataFile(gameData);
  EXPECT_EQ(data.gameTitle, "First Steps");
  ASSERT_TRUE(fs::exists(game / "tile.lst"));

  // 3: a walkable tile and the hero, painted with the mouse and saved.
  ASSERT_EQ(run(game, "celldraw", "tile",
                colourKey('a') + paintPixel(1, 1) + paintPixel(8, 8) + "key esc\nkey y\nkey t\nkey w\nline grass.vtl\n"),
            0)
      << out("tile");
  ASSERT_EQ(run(game, "celldraw", "hero",
                colourKey('e') + paintPixel(8, 4) + paintPixel(8, 5) + paintPixel(7, 6) + paintPixel(9, 6) +
                    "key esc\nkey y\nkey s\nline ego.vsp\n"),
            0)
      << out("hero");
  formats::TextReader tile(readFileBytes(game / "grass.vtl"));
  EXPECT_FALSE(formats::readTileImage(tile).solid);
  formats::TextReader hero(readFileBytes(game / "ego.vsp"));
  EXPECT_EQ(formats::readSpriteImage(hero)(8, 4), 14);

  // 7: a monster.
  ASSERT_EQ(run(game, "foepaint", "foe", colourKey('c') + paintPixel(19, 24) + paintPixel(20, 24) +
                                              "key esc\nkey y\nline foe.vmi\n"),
            0)
      << out("foe");
  formats::TextReader foe(readFileBytes(game / "foe.vmi"));
  EXPECT_EQ(formats::readMonsterImage(foe)(20, 24), 12);

  // B: atlaspad asks for the source and the map file.
  writeFileBytes(game / "start.txt", mapSource());
  ASSERT_EQ(run(game, "atlaspad", "atlaspad", "", "start.txt\nstart.map\n"), 0) << out("atlaspad");
  formats::TextReader mapFile(readFileBytes(game / "start.map"));
  formats::MapData map;
  formats::readMapFile(mapFile, map);
  EXPECT_EQ(map.encounterCount, 40);

  // 2: the game, from the intro to the map and into a battle, won, and a confirmed quit.
  std::string play =
      "clock 12:00:00\nsnapat 3000 intro\nwait 15000\nsnap title\nkey space\nwait 500\nsnap options\n"
      "key enter\nline Tess\nkey f3\nsnap map\n";
  for (int step = 0; step < 9; ++step) play += "key right\n";
  play += "snap battle\n";
  // FIGHT; the hero strikes first and the mouse falls to the one blow.
  play += "key enter\nkey enter\nsnap won\nkey enter\nkey esc\nkey enter\n";
  EXPECT_EQ(run(game, "vek", "vek", play), 0) << out("vek");
  const std::string title = row("title", 5);
  EXPECT_EQ(title.substr(title.find_first_not_of(' ')), "First Steps");
  EXPECT_EQ(row("map", 25).substr(0, 11), "X: 10 Y:  6");
  EXPECT_EQ(row("battle", 20), "A(n) Mouse 1      appeared!");
  EXPECT_EQ(row("won", 22), "You defeated the monster!");
  const std::vector<std::string> t = trace("vek");
  std::vector<std::string> songs;
  for (const std::string& line : t)
    if (line.rfind("song play ", 0) == 0) songs.push_back(line.substr(10, line.find(' ', 10) - 10));
  // The suite's songs, and after the battle the map's own, which this map does not name.
  EXPECT_EQ(songs, (std::vector<std::string>{"zavrin.mid", "title.mid", "options.mid", "battle.mid", ""}));
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), "exit 0");
  EXPECT_EQ(splitLines(out("vek")).front(), "Thank you for using VEK");
}

}  // namespace
