/*
 * Tests the image viewer by scripted runs on a replay machine and by drawing its backdrop
 * directly. Peeker::run copies the frame and the text rows before the run unwinds, and the text
 * mode's lines afterwards; each call replaces the results of the one before. Image files are built
 * from patternGrid, so a test can compare the screen pixel by pixel with the grid it wrote. Status
 * 124 stands for a script that ran out while the viewer was still waiting, 0 for a normal end and
 * 1 for a failed run.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/image_files.h"
#include "formats/text_rules.h"
#include "imagetools/peeker/image_viewer.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::splitLines;

using formats::ImageGrid;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

// A grid whose every pixel has its own colour 0..15 (pattern shifted by `seed`).
ImageGrid patternGrid(int w, int h, int seed) {
  // Grids count from 1. With seed 0, element (1, 1) is 8 and (2, 2) is 16 mod 16 = 0, so a sprite
  // made this way has both opaque and transparent pixels.
  ImageGrid g(w, h);
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) g(x, y) = static_cast<int16_t>((x * 3 + y * 5 + seed) % 16);
  return g;
}

class Peeker : public testsupport::ScratchDirectoryTest {
 protected:
  // Runs the viewer; `screen` gets the text mode's lines, `frame` and `rows` the screen as it
  // stood when the program ended or the script ran out (before the display goes back to text).
  int run(const std::string& scriptText, const std::vector<std::string>& args = {}) {
    std::ostringstream text, errors;
    pc::ReplayOptions options;
    options.programName = "peeker";
    options.scriptText = scriptText;
    options.snapDir = dir_.string();
    options.tracePath = (dir_ / "trace.txt").string();
    options.textOut = &text;
    options.errorOut = &errors;
    pc::Machine machine(pc::makeReplayHost(options), "peeker");
    // Rows keep their trailing blanks here; row() cuts them and takes the screen's own numbering
    // from 1.
    const auto keep = [&](pc::Machine& m) {
      const pc::Display& d = m.display();
      graphics = d.isGraphics();
      frame.assign(d.framebuffer(), d.framebuffer() + pc::Display::Width * pc::Display::Height);
      rows.clear();
      for (int r = 1; r <= pc::Display::TextRows; ++r) rows.push_back(d.rowText(r));
    };
    const int status = pc::runProgramOn(
        machine, peeker::programInfo(), args,
        [&](pc::Machine& m, const std::vector<std::string>& a) {
          try {
            peeker::runImageViewer(m, a);
          } catch (...) {
            // Copies the screen for a failure or a script that ran out, then throws on so that
            // runProgramOn still yields the status.
            keep(m);
            throw;
          }
          keep(m);
        });
    screen = splitLines(text.str());
    return status;
  }

  int pixel(int x, int y) const {
    return frame.at(static_cast<size_t>(y) * pc::Display::Width + static_cast<size_t>(x));
  }
  std::string row(int r) const { return pc::trimRight(rows.at(static_cast<size_t>(r - 1))); }
  // Gives the index of the first equal line, or -1. The tests compare these indexes to prove the
  // order of lines, and -1 makes such a comparison fail.
  int lineOf(const std::string& line) const {
    for (size_t i = 0; i < screen.size(); ++i)
      if (screen[i] == line) return static_cast<int>(i);
    return -1;
  }
  std::string trace() const { return readFileBytes(dir_ / "trace.txt"); }

  std::vector<std::string> screen;
  std::vector<std::string> rows;
  std::vector<uint8_t> frame;
  bool graphics = false;
};

const std::vector<std::string> kQuestion = {
    "Please specify the tile, sprite, or monster graphic file to view.",
    "If the the image is not in this directory",
    "then please specify the directory with the extension.",
    "Tile, sprites, and Monster Graphic Files in..."};

TEST_F(Peeker, ShowsATileAtItsTrueSizeWithItsSolidLine) {
  const ImageGrid tile = patternGrid(16, 16, 1);
  struct Case {
    uint8_t flag;
    const char* line;
  };
  // Just the solid mark counts as solid: the stray flag 'x' reads as not solid.
  for (const Case& c : {Case{formats::SolidTileMark, "This tile is solid"},
                        Case{formats::WalkableTileMark, "This tile is not solid"},
                        Case{'x', "This tile is not solid"}}) {
    // The flag passed here does not matter, as byte 8 is overwritten for each case. 8 magic bytes,
    // the flag, 256 pixels and CR LF make 267, with the pixels at indexes 9 to 264.
    std::string bytes = formats::tileImageBytes(tile, true);
    ASSERT_EQ(bytes.size(), 267u);
    bytes[8] = static_cast<char>(c.flag);
    // What follows the last pixel is no part of the image.
    bytes.insert(265, "\xa4\xa4junk");
    writeFileBytes("rock.vtl", bytes);
    // The name comes from the command line, upper-cased, and opens the lower-case file.
    ASSERT_EQ(run("", {"rock.vtl"}), 124) << c.line;  // still waiting for Enter
    ASSERT_TRUE(graphics);
    EXPECT_TRUE(screen.empty()) << "no question and no listing";
    // Scans one pixel beyond the tile on each side, where the screen must still show colour 0.
    for (int y = 0; y <= 17; ++y)
      for (int x = 0; x <= 17; ++x) {
        const int expected = x >= 1 && x <= 16 && y >= 1 && y <= 16 ? tile(x, y) : 0;
        ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(row(4), c.line);
    EXPECT_EQ(row(5), "Press Enter to Exit");
  }
  // Other keys are dropped; Enter ends the showing.
  EXPECT_EQ(run("key a\nkey esc\nkey enter\n", {"ROCK.VTL"}), 0);
}

TEST_F(Peeker, ShowsAMonsterImageAtItsTrueSize) {
  const ImageGrid foe = patternGrid(38, 48, 7);
  writeFileBytes("troll.vmi", formats::monsterImageBytes(foe));
  // The blanks before the name must not become part of it.
  ASSERT_EQ(run("", {"  troll.vmi"}), 124);
  for (int y = 0; y <= 49; ++y)
    for (int x = 0; x <= 39; ++x) {
      const int expected = x >= 1 && x <= 38 && y >= 1 && y <= 48 ? foe(x, y) : 0;
      ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
    }
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), r == 12 ? "Press Enter to Exit" : "") << r;
  EXPECT_EQ(run("key enter\n", {"troll.vmi"}), 0);
}

TEST_F(Peeker, PreviewsASpriteOverRandomBlocksWhateverItsName) {
  ImageGrid sprite = patternGrid(16, 16, 0);  // colour 0 wherever the pattern gives 0
  // A sprite under a tile's extension: it is previewed all the same, because the magic decides.
  writeFileBytes("hero.vtl", formats::spriteImageBytes(sprite));
  // 4 right and 2 down from (15, 9): the bottom-right cell (19, 11).
  ASSERT_EQ(run("key right\nkey right\nkey right\nkey right\nkey down\nkey down\n", {"hero.vtl"}),
            124);
  std::set<int> transparentShows;
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x) {
      // Cell (19, 11) begins at pixel (16 * 19, 16 * 11) = (304, 176), and x and y start at 1,
      // hence 303 and 175.
      const int shown = pixel(303 + x, 175 + y);
      if (sprite(x, y) == 0) {
        transparentShows.insert(shown);
      } else {
        EXPECT_EQ(shown, sprite(x, y)) << x << "," << y;
      }
    }
  // The transparent pixels all show the one block under the sprite, in a colour 1 to 15.
  ASSERT_EQ(transparentShows.size(), 1u);
  // The size check above ends the test on an empty set, so begin() can be read here.
  EXPECT_GE(*transparentShows.begin(), 1);
  EXPECT_LE(*transparentShows.begin(), 15);
  // Row 192 keeps the bottom blocks' colours; rows 193 to 199 stay black.
  for (int x = 0; x < 320; ++x) {
    // The bottom blocks reach row 16 * 11 + 16 = 192, and no lower neighbour covers it.
    EXPECT_NE(pixel(x, 192), 0) << x;
    for (int y = 193; y < 200; ++y) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
  }
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << "the preview shows no text";
  EXPECT_EQ(run("key right\nkey esc\n", {"hero.vtl"}), 0);
}

TEST_F(Peeker, TheBackdropIsRedrawnOnlyForAMoveWithinTheCells) {
  writeFileBytes("hero.vsp", formats::spriteImageBytes(patternGrid(16, 16, 3)));
  struct Edge {
    const char* toward;
    int steps;  // from (15, 9) to the edge
  };
  for (const Edge& e : {Edge{"left", 15}, Edge{"right", 4}, Edge{"up", 9}, Edge{"down", 2}}) {
    const std::string key = std::string("key ") + e.toward + "\n";
    std::string s;
    // One step fewer than the edge needs; then come a snapshot, the last step, a second snapshot,
    // one more press against the edge, two idle keys and a third snapshot. For "right" that is 3
    // presses, the 4th to column 19 and a 5th that must do nothing.
    for (int i = 1; i < e.steps; ++i) s += key;
    s += "snap before\n" + key + "snap edge\n" + key + "key x\nkey f1\nsnap after\nkey esc\n";
    ASSERT_EQ(run(s, {"hero.vsp"}), 0) << e.toward;
    const std::string before = readFileBytes(dir_ / "before.png");
    const std::string edge = readFileBytes(dir_ / "edge.png");
    // Without this, two empty snapshots would pass as equal.
    ASSERT_FALSE(edge.empty());
    EXPECT_NE(before, edge) << e.toward << ": the last step is a move, with new colours";
    EXPECT_EQ(edge, readFileBytes(dir_ / "after.png")) << e.toward << ": nothing changes";
  }
}

TEST_F(Peeker, TheBackdropIsTwentyByTwelveBlocksOfColoursOneToFifteen) {
  std::ostringstream sink;
  pc::ReplayOptions options;
  options.programName = "peeker";
  options.textOut = &sink;
  options.errorOut = &sink;
  // The machine is built here and not in run(), because the test reads the display after each
  // scene it draws.
  pc::Machine machine(pc::makeReplayHost(options), "peeker");
  machine.setMode(pc::VideoMode::Vga256);
  peeker::ImageViewer viewer(machine);
  // A fixed seed makes the draws, and with them the counts below, the same on each run.
  machine.random().seed(1234.5);
  const pc::Display& d = machine.display();
  std::vector<int> counts(16, 0);
  constexpr int Scenes = 50;
  for (int scene = 0; scene < Scenes; ++scene) {
    peeker::drawPreviewScene(viewer);
    for (int c = 0; c < 20; ++c)
      for (int r = 0; r < 12; ++r) {
        // Each block's own part is one colour; its last column and row belong to the neighbours.
        const int color = d.point(16 * c, 16 * r);
        for (int y = 16 * r; y < 16 * r + 16 && y < 193; ++y)
          for (int x = 16 * c; x < 16 * c + 16; ++x) ASSERT_EQ(d.point(x, y), color);
        // These two checks stop the test before a colour outside 1 to 15 could index past counts.
        ASSERT_GE(color, 1);
        ASSERT_LE(color, 15);
        ++counts[static_cast<size_t>(color)];
      }
  }
  EXPECT_EQ(counts[0], 0);
  // 12000 draws: each colour near its share of 800.
  for (int color = 1; color <= 15; ++color) {
    // For 12000 draws at 1/15 the standard deviation is about 27, so a margin of 150 either way is
    // more than five deviations.
    EXPECT_GT(counts[static_cast<size_t>(color)], 650) << color;
    EXPECT_LT(counts[static_cast<size_t>(color)], 950) << color;
  }
}

TEST_F(Peeker, AsksAfterTheThreeListingsAndAnEmptyAnswerEnds) {
  // One file of each kind, so that none of the three listings comes up empty.
  writeFileBytes("grass.vtl", formats::tileImageBytes(patternGrid(16, 16, 2), false));
  writeFileBytes("ego.vsp", formats::spriteImageBytes(patternGrid(16, 16, 2)));
  writeFileBytes("orc.vmi", formats::monsterImageBytes(patternGrid(38, 48, 2)));
  EXPECT_EQ(run("line\n"), 0);
  ASSERT_GE(screen.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 4), kQuestion);
  // A listing line is the name padded to 8 characters, the extension with its dot, and 6 more
  // blanks.
  const int tiles = lineOf("grass   .vtl      ");
  const int sprites = lineOf("ego     .vsp      ");
  const int monsters = lineOf("orc     .vmi      ");
  EXPECT_GT(tiles, 3);
  EXPECT_GT(sprites, tiles);
  EXPECT_GT(monsters, sprites);
  EXPECT_EQ(screen.back(), "");  // the empty answer; no message follows
  // With no mode change in the trace, the empty answer ended the viewer in text mode.
  EXPECT_EQ(trace().find("mode"), std::string::npos);

  // A name typed at the question is read like one from the command line.
  EXPECT_EQ(run("line grass.vtl\n"), 124);
  EXPECT_EQ(row(4), "This tile is not solid");
}

TEST_F(Peeker, AnUnrecognisedFileIsReportedBelowTheTypedNameWithABeep) {
  writeFileBytes("a.vtl", formats::tileImageBytes(patternGrid(16, 16, 2), false));
  writeFileBytes("a.vsp", formats::spriteImageBytes(patternGrid(16, 16, 2)));
  writeFileBytes("a.vmi", formats::monsterImageBytes(patternGrid(38, 48, 2)));
  // The product word and tag in other letter cases are no magic.
  std::string bytes = formats::tileImageBytes(patternGrid(16, 16, 2), false);
  // Overwrites bytes 4 to 7 of the 8-byte magic and leaves the rest of the file intact.
  bytes.replace(4, 4, "TILE");
  writeFileBytes("shout.vtl", bytes);
  // The a is dropped while the message waits for Enter; the status is 1 because no image was
  // shown.
  EXPECT_EQ(run("line shout.vtl\nkey a\nkey enter\n"), 1);
  const std::vector<std::string> message = {"Error", "This file is not a valid VEK tile or",
                                            "VEK Monster Graphic",
                                            "Either the file format is unsupported",
                                            "or the file is corrupt"};
  const int name = lineOf("shout.vtl");
  ASSERT_GT(name, 4);
  // There are name + 1 lines up to the typed answer, then the five of the message and nothing
  // behind them.
  ASSERT_EQ(screen.size(), static_cast<size_t>(name) + 1 + message.size());
  EXPECT_EQ(std::vector<std::string>(screen.begin() + name + 1, screen.end()), message);
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 4), kQuestion);
  const std::string t = trace();
  EXPECT_NE(t.find("beep"), std::string::npos);
  // Equal first and last positions mean one occurrence; the check before rules out that both are
  // npos.
  EXPECT_EQ(t.find("beep"), t.rfind("beep")) << "one beep";
  EXPECT_EQ(t.find("mode"), std::string::npos) << "never leaves the text screen";

  // Named on the command line: the message stands at the top of the cleared screen.
  writeFileBytes("empty-ish.vsp", "VEKSprite\r\n");
  EXPECT_EQ(run("key enter\n", {"empty-ish.vsp"}), 1);
  // Neither question nor listing appears, as a name on the command line skips both.
  EXPECT_EQ(screen, message);
}

TEST_F(Peeker, WithoutTileFilesTheFirstListingStopsTheProgram) {
  writeFileBytes("ego.vsp", formats::spriteImageBytes(patternGrid(16, 16, 2)));
  // The answer in the script is not reached, since the failed *.vtl listing ends the run.
  EXPECT_EQ(run("line ego.vsp\n"), 1);
  ASSERT_EQ(screen.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 4), kQuestion);
  EXPECT_EQ(screen[4], fs::current_path().string()) << "the directory line, then the failure";
  EXPECT_EQ(screen[5], "");
  EXPECT_TRUE(testsupport::hasShape(
      screen[6], "File not found in line No line number in module PEEKER   at address %%%%:%%%%"))
      << screen[6];
  // The file can still be named on the command line.
  EXPECT_EQ(run("key esc\n", {"ego.vsp"}), 0);
}

TEST_F(Peeker, FailuresOfTheFileAndTheAdapter) {
  // 200 bytes leave 191 pixels behind the 9 bytes of magic and flag, 65 short of 256.
  std::string shortTile = formats::tileImageBytes(patternGrid(16, 16, 2), true).substr(0, 200);
  writeFileBytes("short.vtl", shortTile);
  writeFileBytes("empty.vtl", "");
  writeFileBytes("good.vmi", formats::monsterImageBytes(patternGrid(38, 48, 2)));
  struct Case {
    std::string script;
    std::string name;
    int failure;
  };
  // good.vmi is a valid file, so in the last case the failure comes from setting the graphics mode
  // without a video adapter.
  for (const Case& c : {Case{"", "missing.vtl", pc::failure::FileNotFound},
                        Case{"", "nodir/x.vtl", pc::failure::PathNotFound},
                        Case{"", "empty.vtl", pc::failure::InputPastEndOfFile},
                        Case{"", "short.vtl", pc::failure::IllegalFunctionCall},
                        Case{"video none\n", "good.vmi", pc::failure::IllegalFunctionCall}}) {
    EXPECT_EQ(run(c.script, {c.name}), 1) << c.name;
    // The message is longer than a row of the text screen and goes on in the next.
    std::string shown;
    for (const auto& l : screen) shown += l;
    EXPECT_NE(shown.find(std::string(pc::failureText(c.failure)) +
                         " in line No line number in module PEEKER   at address "),
              std::string::npos)
        << c.name << ": " << shown;
  }
}

// The real program, as the manager or a shell starts it.
TEST_F(Peeker, TheProgramRunsFromTheCommandLine) {
  writeFileBytes("ego.vsp", formats::spriteImageBytes(patternGrid(16, 16, 5)));
  writeFileBytes("script.txt", "key left\nsnap moved\nkey esc\n");
  // The variables hand the script to the real program and name its trace file; trace() finds it
  // because the command runs inside the scratch directory.
  const std::string cmd = "VEKPC_REPLAY=script.txt VEKPC_TRACE=trace.txt " +
                          std::string(VEK_BIN_DIR) + "/peeker ego.vsp > out.txt 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << readFileBytes("out.txt");
  EXPECT_TRUE(fs::exists("moved.png"));
  EXPECT_NE(trace().find("exit 0"), std::string::npos);
}

}  // namespace
