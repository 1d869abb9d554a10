// The whole engine from its start to its ends: the order of the start-up, the pauses and the
// wait for the intro song on the virtual clock, a new game, the closing screen, the songs, and
// the marker file at every way out.
#include <gtest/gtest.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

const std::vector<std::string> ClosingLines = {
    "Thank you for using VEK",          "Visit our website at:",
    "https://vek-suite.example.org",    "Or our forum at:",
    "https://vek-suite.example.org/forum", "for VEK updates and other games.",
};

void expectClosingScreen(const VekRun& run) {
  EXPECT_EQ(run.display().mode(), pc::VideoMode::Text80);
  for (size_t i = 0; i < ClosingLines.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(run.row(row), ClosingLines[i]) << row;
    EXPECT_EQ(run.color(row, 1), 7) << row;  // the text mode's own colour
  }
  EXPECT_EQ(run.row(7), "");
  EXPECT_EQ(run.display().cursorRow(), 9);
}

std::string snapRow(const VekRun& run, const std::string& snap, int row) {
  return run.snapText(snap).at(static_cast<size_t>(row) - 1);
}

TEST(StartUp, ThePausesPassOnTheClockAndTheWaitEndsAtOnceWithoutDrivers) {
  // A pause that crosses midnight lasts its five seconds too.
  for (const char* clock : {"12:00:00", "23:59:57"}) {
    SCOPED_TRACE(clock);
    FixtureGame game;
    const VekRun run = game.run(std::string("clock ") + clock +
                                "\ndrivers none\nkey c\nsnapat 4900 a\nsnapat 5100 b\n"
                                "snapat 9900 c\nsnapat 10300 d\n");
    EXPECT_EQ(run.status, 124);  // the script ends at the title screen
    EXPECT_EQ(snapRow(run, "a", 1), "LOADING GAME.VEK");
    EXPECT_EQ(snapRow(run, "a", 2), "");
    EXPECT_EQ(snapRow(run, "b", 1), "LOADING GAME.VEK ... OK");
    EXPECT_EQ(snapRow(run, "b", 2), "LOADING TILE.LST");
    EXPECT_EQ(snapRow(run, "c", 2), "LOADING TILE.LST");
    EXPECT_EQ(snapRow(run, "c", 23), "");
    // Without drivers nothing plays: the title follows the loaders at once.
    EXPECT_EQ(snapRow(run, "d", 5), std::string(13, ' ') + "Fixture Quest");
    EXPECT_FALSE(game.exists("temp.vsv"));
  }
}

TEST(StartUp, TheTitleComesOnlyAfterTheIntroSongHasEnded) {
  FixtureGame game;
  game.write("zavrin.mid", testing::songBytes(12.0));
  const VekRun run =
      game.run("drivers both\nsnapat 10300 loaded\nsnapat 11900 waiting\nsnapat 12200 title\n");
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(snapRow(run, "loaded", 1), "LOADING GAME.VEK ... OK");
  EXPECT_EQ(snapRow(run, "loaded", 2), "LOADING TILE.LST ... OK");
  EXPECT_EQ(snapRow(run, "loaded", 23), std::string(12, ' ') + "Initilizing Game");
  EXPECT_EQ(snapRow(run, "waiting", 23), std::string(12, ' ') + "Initilizing Game");
  EXPECT_EQ(snapRow(run, "title", 5), std::string(13, ' ') + "Fixture Quest");
  // The intro song is stopped and freed before the title's song is loaded.
  const int freed = run.traceIndexWith("song free zavrin.mid");
  ASSERT_GE(freed, 1);
  EXPECT_EQ(run.trace[static_cast<size_t>(freed) - 1], "song stop");
  EXPECT_LT(freed, run.traceIndex("song open title.mid"));
}

TEST(StartUp, ANewGameStartsAtLevelOneOnTheStartCellAndQuitsThroughTheClosingScreen) {
  FixtureGame game;
  const VekRun run = game.run("drivers both\nkey x\nkey enter\nline Hero\nkey esc\nkey enter\n");
  EXPECT_EQ(run.status, 0);
  expectClosingScreen(run);
  EXPECT_FALSE(game.exists("temp.vsv"));
  const PlayerState& p = run.state().player;
  EXPECT_EQ(p.playerLevel, 1);
  EXPECT_EQ(p.playerMaxHp, 30);
  EXPECT_EQ(p.playerHp, 30);
  EXPECT_EQ(p.playerStrength, 5);
  EXPECT_EQ(p.playerAgility, 4);
  EXPECT_EQ(p.playerVitality, 3);
  EXPECT_EQ(p.playerX, 3);
  EXPECT_EQ(p.playerY, 4);
  EXPECT_EQ(run.state().curMap, "start.map");
  EXPECT_EQ(p.playerName, "Hero        ");
  // Every song is loaded, played, stopped and freed in turn; one song at a time.
  std::vector<std::string> opens;
  for (const std::string& line : run.tracedWith("song open ")) opens.push_back(line.substr(10));
  EXPECT_EQ(opens, (std::vector<std::string>{"zavrin.mid", "title.mid", "options.mid", "town.mid"}));
  for (const char* song : {"zavrin.mid", "title.mid", "options.mid", "town.mid"})
    EXPECT_EQ(run.tracedWith(std::string("song free ") + song).size(), 1u) << song;
  EXPECT_LT(run.traceIndex("song stop"), run.traceIndex("mode text80"));
  EXPECT_EQ(run.trace.back(), "exit 0");
}

TEST(StartUp, ExitGameEndsThroughTheClosingScreen) {
  FixtureGame game;
  const VekRun run = game.run("drivers none\nkey c\nkey x\nkey down\nkey down\nkey enter\n");
  EXPECT_EQ(run.status, 0);
  expectClosingScreen(run);
  EXPECT_FALSE(game.exists("temp.vsv"));
  EXPECT_TRUE(run.traced("delete temp.vsv"));
}

TEST(StartUp, TheMainLoopRunsOneMapStepEvenWhenQuitIsAlreadyAsked) {
  FixtureGame game;
  // The pass reads one key (a key the map ignores); after it the loop ends without Esc.
  const VekRun run = game.runRoutine("drivers none\nkey c\nkey x\nkey enter\nline Hero\nkey z\n",
                                     [](Engine& vek) { runEngine(vek); },
                                     [](Engine& vek) {
                                       vek.state.quitRequested = 1;
                                       vek.state.player.playerGold = 5000;
                                     });
  EXPECT_EQ(run.status, 0);
  expectClosingScreen(run);
  // The one pass recomputed the player's values, which cuts the gold.
  EXPECT_EQ(run.state().player.playerGold, 999);
}

TEST(StartUp, TheMarkerGoesAlsoWhenTheProgramIsEndedFromOutside) {
  FixtureGame game;
  // The script runs out during play, as when the window is closed.
  const VekRun run = game.run("drivers none\nkey c\nkey x\nkey enter\nline Hero\nkey right\n");
  EXPECT_EQ(run.status, 124);
  EXPECT_TRUE(run.traced("write temp.vsv"));
  EXPECT_FALSE(game.exists("temp.vsv"));
}

TEST(StartUp, InitPlayerStatsGivesTheLevelOneValuesAndTouchesNothingElse) {
  FixtureGame game;
  VekRun run = game.engineOn("");
  EngineState& s = run.state();
  s.game.levelMaxHp(1) = 25;
  s.game.levelStrength(1) = 7;
  s.game.levelAgility(1) = 6;
  s.game.levelVitality(1) = 5;
  s.game.levelMaxHp(2) = 99;
  PlayerState& p = s.player;
  p.playerLevel = 4;
  p.playerHp = 3;
  p.equippedWeapon.gearPower = 10;
  p.equippedShield.gearPower = -2;
  p.equippedArmor.gearPower = 4;
  p.playerX = 7;
  p.playerExperience = 123;
  p.playerGold = 45;
  initPlayerStats(*run.vek);
  EXPECT_EQ(p.playerLevel, 1);
  EXPECT_EQ(p.playerMaxHp, 25);
  EXPECT_EQ(p.playerHp, 25);
  EXPECT_EQ(p.playerStrength, 7);
  EXPECT_EQ(p.playerAttack, 17);
  EXPECT_EQ(p.playerAgility, 6);
  EXPECT_EQ(p.playerVitality, 5);
  EXPECT_EQ(p.playerDefense, 7);
  EXPECT_EQ(p.playerX, 7);
  EXPECT_EQ(p.playerExperience, 123);
  EXPECT_EQ(p.playerGold, 45);
}

TEST(StartUp, InitPlayerStatsOverflowsWith6) {
  FixtureGame game;
  VekRun run = game.engineOn("");
  run.state().game.levelStrength(1) = 32767;
  run.state().player.equippedWeapon.gearPower = 1;
  try {
    initPlayerStats(*run.vek);
    FAIL() << "no failure";
  } catch (const pc::Failure& f) {
    EXPECT_EQ(f.number, 6);
  }
}

TEST(ClosingScreen, DeletesTheMarkerShowsItsLinesAndEndsWith0) {
  FixtureGame game;
  const VekRun run = game.runRoutine("", [](Engine& vek) { showClosingScreen(vek); },
                                     [](Engine& vek) {
                                       createMarker(vek);
                                       vek.machine.setMode(pc::VideoMode::Ega16);
                                     });
  EXPECT_EQ(run.status, 0);
  expectClosingScreen(run);
  EXPECT_FALSE(game.exists("temp.vsv"));
}

TEST(ClosingScreen, AMarkerAlreadyGoneDoesNotStopIt) {
  FixtureGame game;
  const VekRun run = game.runRoutine("", [](Engine& vek) { showClosingScreen(vek); });
  EXPECT_EQ(run.status, 0);
  expectClosingScreen(run);
}

// ---- the real program ----

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  return testsupport::splitLines(testsupport::readFileBytes(file));
}

// Runs bin/vek in the game's directory under the replay host, as a user's test script would.
std::vector<std::string> runVekProgram(const FixtureGame& game, const std::string& script) {
  const auto scriptFile = game.outDir / "script.txt";
  const auto traceFile = game.outDir / "program-trace.txt";
  std::ofstream(scriptFile) << script;
  const std::string command = "cd '" + game.gameDir.string() + "' && VEKPC_REPLAY='" +
                              scriptFile.string() + "' VEKPC_SNAPDIR='" + game.outDir.string() +
                              "' VEKPC_TRACE='" + traceFile.string() + "' '" + VEK_BIN_DIR +
                              "/vek' >/dev/null 2>&1";
  std::system(command.c_str());
  return linesOf(traceFile);
}

TEST(Program, PlaysTheGameAndEndsWithStatus0) {
  FixtureGame game;
  const auto trace =
      runVekProgram(game, "drivers none\nkey c\nkey x\nkey down\nkey down\nkey enter\n");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "exit 0");
  EXPECT_FALSE(game.exists("temp.vsv"));
}

TEST(Program, EndsWithStatus1AfterAnErrorScreen) {
  FixtureGame game;
  game.remove("tile.lst");
  const auto trace = runVekProgram(game, "drivers both\nkey enter\n");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "exit 1");
  EXPECT_FALSE(game.exists("temp.vsv"));
}

TEST(Program, AnErrorScreenWhoseKeyboardInputHasEndedStillRemovesTheMarker) {
  FixtureGame game;
  // The real host without a display offers no graphics mode, and standard input is at its end:
  // no Enter can ever come to the screen that follows.
  const auto statusFile = game.outDir / "status.txt";
  const std::string command = "cd '" + game.gameDir.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u VEKPC_REPLAY "
                              "SDL_AUDIODRIVER=dummy timeout 60 '" VEK_BIN_DIR
                              "/vek' </dev/null >/dev/null 2>&1; echo $? > '" +
                              statusFile.string() + "'";
  std::system(command.c_str());
  EXPECT_EQ(linesOf(statusFile), std::vector<std::string>{"1"});
  EXPECT_FALSE(game.exists("temp.vsv"));
}

// SIGTERM, SIGINT and SIGHUP end a running engine by that signal, and the marker goes with it,
// whether the engine runs on a terminal (whose modes it also puts back) or on a pipe.
TEST(Program, AnEndingSignalRemovesTheMarker) {
  for (const bool onTerminal : {false, true}) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      FixtureGame game;
      const auto statusFile = game.outDir / "status.txt";
      // Without a display the intro's mode switch fails and the error screen waits for Enter
      // on input that never ends (a pipe held open).
      // A job started in the background of a script has SIGINT ignored; the user's engine has
      // it as the shell found it.
      const std::string vek = "env --default-signal=INT -u DISPLAY -u WAYLAND_DISPLAY -u VEKPC_REPLAY "
                              "SDL_AUDIODRIVER=dummy '" VEK_BIN_DIR "/vek'";
      const std::string start =
          onTerminal ? "script -qec \"echo \\$\\$ > pid; exec " + vek + "\" /dev/null"
                     : "sh -c 'echo $$ > pid; exec " + vek + "'";
      const std::string command =
          "cd '" + game.gameDir.string() + "' && mkfifo in.fifo && { " + start +
          " <in.fifo >/dev/null 2>&1 & } && job=$! && exec 3>in.fifo && "
          "for i in $(seq 200); do [ -s pid ] && [ -e temp.vsv ] && break; sleep 0.05; done; "
          "[ -e temp.vsv ] && echo started > '" + statusFile.string() + "'; sleep 0.2; "
          "pid=$(cat pid); kill -" + std::to_string(sig) + " $pid; "
          "for i in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
          "kill -0 $pid 2>/dev/null && kill -9 $pid; wait $job; echo $? >> '" + statusFile.string() +
          "'; rm -f in.fifo pid";
      std::system(command.c_str());
      EXPECT_EQ(linesOf(statusFile),
                (std::vector<std::string>{"started", std::to_string(128 + sig)}))
          << sig << onTerminal;
      EXPECT_FALSE(game.exists("temp.vsv")) << sig << onTerminal;
    }
  }
}

}  // namespace
}  // namespace engine
