// The whole demo played by the engine itself, headless: demo_replay.txt takes the hero from the
// intro through an event, two won battles, two edges and a warp to a save, a load and a
// confirmed quit. The snapshots and the platform trace show each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::splitLines;

// Plays the replay script once through the built engine as a separate process, then lets each test
// check the files that run left behind. The suite's setup copies the game into a scratch directory
// and starts the engine there; the directory and the exit status stay in static members. The tests
// only read, so they can run singly or in another order.
class DemoReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_.emplace("demo_replay");
    dir_ = scratch_->path();
    fs::create_directories(dir_ / "snaps");
    // The engine runs inside this copy because its save quest.vsv lands in the current directory;
    // the demo's own folder stays as it was.
    fs::copy(VEK_DEMO_GAME_DIR, dir_ / "game", fs::copy_options::recursive);
    const fs::path vek = fs::path(VEK_BIN_DIR) / "vek";
    ASSERT_TRUE(fs::exists(vek));
    // The quotes keep a path with spaces in one piece, and && stops the engine from starting
    // elsewhere when cd fails.
    const std::string command = "cd '" + (dir_ / "game").string() + "' && VEKPC_REPLAY='" +
                                (fs::path(VEK_SOURCE_DIR) / "demo/tests/demo_replay.txt").string() +
                                "' VEKPC_SNAPDIR='" + (dir_ / "snaps").string() +
                                "' VEKPC_TRACE='" + (dir_ / "trace.txt").string() + "' '" +
                                vek.string() + "' > '" + (dir_ / "out.txt").string() + "' 2> '" +
                                (dir_ / "err.txt").string() + "'";
    status_ = std::system(command.c_str());
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  // Row `row` (from 1) of a snapshot's text screen.
  static std::string row(const std::string& snap, int row) {
    const std::vector<std::string> rows =
        splitLines(testsupport::readFileBytes(dir_ / "snaps" / (snap + ".txt")));
    return row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : "";
  }

  // Static, because GoogleTest makes a new fixture object for each test; optional, so that setup
  // creates the directory and teardown releases it.
  static std::optional<testsupport::ScratchDirectory> scratch_;
  static fs::path dir_;
  static int status_;
};

std::optional<testsupport::ScratchDirectory> DemoReplay::scratch_;
fs::path DemoReplay::dir_;
// Not 0, so a run that never started cannot pass for a successful one.
int DemoReplay::status_ = -1;

TEST_F(DemoReplay, PlaysToAConfirmedQuitAndTheClosingScreen) {
  EXPECT_EQ(status_, 0) << testsupport::readFileBytes(dir_ / "err.txt");
  const std::vector<std::string> out = splitLines(testsupport::readFileBytes(dir_ / "out.txt"));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "Thank you for using VEK");
  const std::vector<std::string> trace = splitLines(testsupport::readFileBytes(dir_ / "trace.txt"));
  // Guards the index below: size() is unsigned, so with two lines size() - 3 would wrap round.
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[trace.size() - 3], "delete temp.vsv");
  EXPECT_EQ(trace.back(), "exit 0");
  EXPECT_FALSE(fs::exists(dir_ / "game" / "temp.vsv"));
}

TEST_F(DemoReplay, EveryStepShowsOnTheScreen) {
  struct Shown {
    const char* snap;
    int row;           // 0: any row
    const char* text;  // the row begins with it
  };
  // In playing order. The position is 10, 10 before the save, 11, 10 after a step and 10, 10 again
  // after the load, which shows that the saved place came back.
  const Shown steps[] = {
      {"intro", 1, "LOADING GAME.VEK"},
      {"title", 5, "            The Ember Crown"},
      {"village", 25, "X:  8 Y: 10"},
      {"smith", 21, "The smith hands you a Short Sword."},
      {"meadow", 25, "X:  1 Y:  6"},
      {"battle", 20, "A(n) Thorn Beetle appeared!"},
      {"battle", 4, "\u2502HP: 30 / 30"},
      {"victory", 22, "You defeated the monster!"},
      {"bridge", 21, "The river sings under the old bridge."},
      {"promoted", 23, "You have been promoted to level 2 ."},
      {"forest", 25, "X:  2 Y:  6"},
      {"cave", 25, "X: 10 Y: 10"},
      {"status", 4, "    Level:  2"},
      {"status", 10, "    Weapon Equiped: Short Sword"},
      {"saved", 0, "Game saved! Press Enter to continue."},
      {"moved", 25, "X: 11 Y: 10"},
      {"loaded", 0, "Game Loaded. Press Enter to continue."},
      {"restored", 25, "X: 10 Y: 10"},
      {"quit", 1, "Are you sure you want to quit?"},
  };
  for (const Shown& s : steps) {
    const std::string text = s.text;
    bool found = false;
    // A row of 0 searches rows 1 to 25; any other value makes a single pass over that row.
    for (int r = s.row == 0 ? 1 : s.row; r <= (s.row == 0 ? 25 : s.row); ++r)
      found = found || row(s.snap, r).substr(0, text.size()) == text;
    EXPECT_TRUE(found) << s.snap << " row " << s.row << " shows " << row(s.snap, s.row);
    EXPECT_TRUE(fs::exists(dir_ / "snaps" / (std::string(s.snap) + ".png"))) << s.snap;
  }
}

TEST_F(DemoReplay, EachPlaceHasItsSongAndTheSharedOneRunsOn) {
  std::vector<std::string> played;
  // The prefix has 10 characters, so the name starts at index 10 and runs to the next space. If
  // none follows, npos - 10 still reaches past the line's end.
  for (const std::string& line : splitLines(testsupport::readFileBytes(dir_ / "trace.txt")))
    if (line.rfind("song play ", 0) == 0)
      played.push_back(line.substr(10, line.find(' ', 10) - 10));
  // The forest shares the meadow's song, so walking in starts nothing new; every battle gives the
  // map's song back from its start.
  EXPECT_EQ(played, std::vector<std::string>(
                        {"zavrin.mid", "title.mid", "options.mid", "village.mid", "fields.mid",
                         "battle.mid", "fields.mid", "battle.mid", "fields.mid", "cave.mid"}));
}

TEST_F(DemoReplay, TheSaveHoldsTheGameAndThePlaceItWasMadeIn) {
  const std::string save = testsupport::readFileBytes(dir_ / "game" / "quest.vsv");
  // The explicit length keeps the zero byte inside the literal; without it the string would stop
  // after 4 characters.
  EXPECT_EQ(save.substr(0, 10), std::string("\"VEK\0SAVE\"", 10));
  EXPECT_EQ(splitLines(save).size(), 3u);
}

}  // namespace
