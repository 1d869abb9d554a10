// The music-driver check with its warnings, and loading and freeing songs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "pc/music.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

// Shared by the warnings for no driver and for a missing SBMIDI. The SBSIM warning breaks its
// lines differently and has its own text.
const std::vector<std::string> LockUpLines = {
    "VEK could cause the system not to play any",  "sound and/or cause your system to lock-up",
    "Please run sbmidi, then sbsim before VEK",     "You can also run the VEK.BAT file",
    "Note: on SB 1.0 or 2.0 load SB122OLD instead", "of SBMIDI. RUN SBMIDI /3 for MPU401 support."};

// Builds the screen from row 1 down: headline, body, two blank rows and the prompt. With no driver
// loaded that is 1 + 7 + 2 + 1 = 11 rows, so the prompt stands on row 11.
std::vector<std::string> warning(const std::string& headline, std::vector<std::string> lines) {
  lines.insert(lines.begin(), headline);
  lines.push_back("");
  lines.push_back("");
  lines.push_back("Press C to Continue or Q to Quit");
  return lines;
}

std::vector<std::string> withFirst(const std::string& first) {
  std::vector<std::string> lines{first};
  lines.insert(lines.end(), LockUpLines.begin(), LockUpLines.end());
  return lines;
}

struct WarningCase {
  // The word given to the script's drivers command. It names what is loaded, so "midi" goes with
  // the warning that SBSIM is missing.
  const char* drivers;
  std::vector<std::string> lines;
};

const std::vector<WarningCase> Warnings = {
    {"none", warning("Warning: SBMIDI/SB122OLD AND SBSIM were not detected",
                     withFirst("These drivers were not loaded. Continuing to run"))},
    {"sound", warning("Warning: SBMIDI or SB122OLD was not detected",
                      withFirst("This driver was not loaded. Continuing to run"))},
    {"midi", warning("Warning: SBSIM was not detected",
                     {"This driver was not loaded. Continuing to run",
                      "VEK could cause the system not to play any",
                      "sound and/or cause your system to lock-up",
                      "Please run sbmidi/SB122OLD, then sbsim",
                      "before VEK You can also run the VEK.BAT file."})},
};

TEST(DriverWarnings, QEndsTheProgramAtOnceWithTheWarningOnTheScreen) {
  for (const WarningCase& w : Warnings)
    for (const char* quit : {"q", "Q"}) {
      SCOPED_TRACE(std::string(w.drivers) + " " + quit);
      FixtureGame game;
      // The x comes first and must be ignored. The program then ends on the q that follows, in
      // either case of the letter.
      const VekRun run =
          game.run(std::string("drivers ") + w.drivers + "\nkey x\nkey " + quit + "\n");
      EXPECT_EQ(run.status, 0);
      for (size_t i = 0; i < w.lines.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(run.row(row), w.lines[i]) << "row " << row;
        if (!w.lines[i].empty()) {
          // The headline is in colour 14 and the text below in 15. Blank rows are left out, as
          // they have no character to check.
          EXPECT_EQ(run.color(row, 1), row == 1 ? 14 : 15) << row;
        }
      }
      // Nothing else happened: no marker, no mode switch, no song.
      EXPECT_FALSE(game.exists("temp.vsv"));
      EXPECT_TRUE(run.tracedWith("write").empty());
      EXPECT_TRUE(run.tracedWith("mode").empty());
      EXPECT_TRUE(run.tracedWith("song").empty());
      EXPECT_EQ(run.trace.back(), "exit 0");
    }
}

TEST(DriverWarnings, CGoesOnWithTheStartUp) {
  for (const WarningCase& w : Warnings)
    for (const char* go : {"c", "C"}) {
      SCOPED_TRACE(std::string(w.drivers) + " " + go);
      FixtureGame game;
      // Without game.vek the start-up fails with 78 at a known point. Reaching that error proves
      // that the answer led past the warning, and the last Enter closes the error screen.
      game.remove("game.vek");
      const VekRun run = game.run(std::string("drivers ") + w.drivers + "\nkey x\nkey " + go + "\nkey enter\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(run.traced("mode vga"));
      EXPECT_TRUE(run.traced("write temp.vsv"));
      EXPECT_EQ(run.row(2), "Unexpected error #78");
      EXPECT_FALSE(game.exists("temp.vsv"));
    }
}

TEST(DriverWarnings, BothDriversShowNoWarningAndReadNoKey) {
  FixtureGame game;
  // An empty script: a warning would wait for a key and find the script used up.
  VekRun run = game.engineOn("drivers both\n");
  checkMusicDrivers(*run.vek);
  // Any warning would have put its headline on row 1, so 25 empty rows show that the check printed
  // nothing.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.row(row), "") << row;
}

TEST(DriverWarnings, EveryMissingDriverWaitsForAnAnswer) {
  for (const WarningCase& w : Warnings) {
    FixtureGame game;
    // Neither x nor Enter is an answer, so the warning keeps waiting until the script is used up,
    // which gives status 124. The headline is still on the screen then.
    const VekRun run = game.runRoutine(std::string("drivers ") + w.drivers + "\nkey x\nkey enter\n",
                                       [](Engine& vek) { checkMusicDrivers(vek); });
    EXPECT_EQ(run.status, 124) << w.drivers;
    EXPECT_EQ(run.row(1), w.lines[0]);
  }
}

TEST(DriverWarnings, WithBothDriversTheStartUpGoesStraightToTheIntro) {
  FixtureGame game;
  game.remove("game.vek");
  const VekRun run = game.run("drivers both\nkey enter\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.row(2), "Unexpected error #78");
  // The Enter went to the error screen, not to a warning.
  EXPECT_LT(run.traceIndex("write temp.vsv"), run.traceIndex("mode vga"));
}

TEST(Songs, LoadSongPassesAZeroTerminatedNameAndLeavesTheCallersTextAlone) {
  FixtureGame game;
  VekRun run = game.engineOn("drivers both\n");
  const std::string name = "title.mid";
  const int16_t handle = loadSong(*run.vek, name);
  EXPECT_EQ(name, "title.mid");
  run.machine->music().playMidi(handle);
  // isMusicDone gives 0 while a song plays and -1 when none does. The 0 here proves that the
  // handle was good, without which the -1 at the end would say nothing.
  EXPECT_EQ(run.machine->music().isMusicDone(), 0);
  run.machine->music().stopMidi();
  freeSong(*run.vek, handle);
  // A freed song is not started again by the loop poll.
  run.machine->music().loopMidi();
  EXPECT_EQ(run.machine->music().isMusicDone(), -1);
}

TEST(Songs, AMissingSongPlaysNothingAndIsNoFailure) {
  FixtureGame game;
  VekRun run = game.engineOn("drivers both\n");
  const int16_t handle = loadSong(*run.vek, "nosuch.mid");
  // A song that could not be loaded still gives a handle, and playing and freeing it must both be
  // harmless. Callers can therefore use the result of loadSong without checking it.
  run.machine->music().playMidi(handle);
  EXPECT_EQ(run.machine->music().isMusicDone(), -1);
  freeSong(*run.vek, handle);
}

}  // namespace
}  // namespace engine
