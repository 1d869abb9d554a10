// The failure handler's decisions and the error screens: every line and colour, the wait for
// Enter, the marker removed and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

using Lines = std::vector<std::pair<std::string, int>>;  // text and colour; colour -1 for empty

// Builds the expected screen in row order, since expectScreen puts entry i on row i + 1. The line
// that blames the game is optional and pushes the rest down: with it the headline is on row 5 and
// the explanation starts on row 6, without it on rows 4 and 5.
Lines numbered(int number, bool blamesTheGame, const std::string& headline,
               const std::vector<std::string>& explanation) {
  Lines lines{{"", -1}, {"Unexpected error #" + std::to_string(number), 4}};
  if (blamesTheGame)
    lines.push_back({"This is a VEK run-time error and occured due to a bug in the game.", 4});
  lines.push_back({"", -1});
  lines.push_back({headline, 14});
  for (const std::string& line : explanation) lines.push_back({line, 15});
  return lines;
}

const std::vector<std::string> NewToVek = {
    "Note: If you are new to VEK. Run the lorepad.exe to create a new game.",
    "This (VEK.EXE) is the engine used to run a game created in it."};

// The generic screen starts on row 1 with no empty row above it. The number ends its line here
// because rows are compared without trailing blanks; the blank after it has a test of its own
// below.
Lines runTimeError(int number) {
  return {{"Run Time error: " + std::to_string(number), 4},
          {"has occured. VEK will now terminate.", 4},
          {"Press ENTER to quit", 15}};
}

void expectScreen(const VekRun& run, const Lines& lines) {
  EXPECT_EQ(run.display().mode(), pc::VideoMode::Text80);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(run.row(row), lines[i].first) << "row " << row;
    // An empty row has no text whose colour could be checked.
    if (lines[i].second < 0) continue;
    for (int c = 1; c <= static_cast<int>(lines[i].first.size()); ++c) {
      // ASSERT leaves this function at the first wrong cell, so a wrong colour gives one message
      // and not one for each column.
      ASSERT_EQ(run.color(row, c), lines[i].second) << "row " << row << " column " << c;
    }
  }
  // The row under the last one must be empty, or a screen with a line too many would pass.
  EXPECT_EQ(run.row(static_cast<int>(lines.size()) + 1), "");
}

// One failure and the screen it must lead to. number is the error as raised, which need not be the
// number shown: 53 under errorContext 78 appears as error #78.
struct Case {
  int number;
  int16_t errorContext;
  int16_t videoFallback;
  Lines screen;
};

class ErrorScreen : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorScreen, ShowsItsLinesWaitsForEnterAndRemovesTheMarker) {
  const Case& c = GetParam();
  FixtureGame game;
  const VekRun run = game.runRoutine(
      "key x\nkey esc\nkey enter\n", [&](Engine& vek) { handleEngineError(vek, c.number); },
      [&](Engine& vek) {
        // The marker is made before the failure, so that there is a file for the handler to
        // delete.
        createMarker(vek);
        vek.state.errorContext = c.errorContext;
        vek.state.videoFallback = c.videoFallback;
      });
  EXPECT_EQ(run.status, 1);
  expectScreen(run, c.screen);
  EXPECT_FALSE(game.exists("temp.vsv"));
  // The trace shows that the file was deleted in this run; its absence alone would also hold if it
  // had never been made.
  EXPECT_TRUE(run.traced("delete temp.vsv"));
  // The raised number is kept, not the one on the screen: 53 stays 53 under a screen that says 78.
  EXPECT_EQ(run.vek->state.lastErrorCode, c.number);
}

// Error 53 takes its screen from the context: 78, 79, 82 or 84, and the generic one under 0 or 88.
// The context alone is not enough, as 62 under 78 and 6 under 79 show. Error 5 under 88 needs
// videoFallback 1 for the video screen; with 2 it ends on the generic one.
INSTANTIATE_TEST_SUITE_P(
    EveryScreen, ErrorScreen,
    ::testing::Values(
        Case{77, 84, 0,
             numbered(77, true, "Invalid game.vek file",
                      {"The game.vek file is corrupted or the wrong file format.",
                       "If you are the game's creator please create a new one.",
                       "If not, please contact the game's author and not the creator",
                       "of this game engine."})},
        Case{53, 78, 0, numbered(78, true, "The File game.vek does not exist!", NewToVek)},
        Case{53, 79, 0, numbered(79, true, "The File tile.lst does not exist!", NewToVek)},
        Case{81, 0, 0,
             numbered(81, true, "Invalid Tile File",
                      {"A tile listed in the tile.lst is in invalid format or corrupted.",
                       "Please be sure that the files listed in the tile.lst are tiles."})},
        Case{53, 82, 0,
             numbered(82, true, "The File ego.vsp does not exist!",
                      {"Note: If you are new to VEK. Run the celldraw.exe",
                       "to create a sprite for the player.",
                       "If you have a sprite, check to be sure it is called ego.vsp",
                       "and it is in the current directory."})},
        Case{83, 82, 0,
             numbered(83, true, "Invalid Sprite File",
                      {"The EGO.VSP is in an invalid format or corrupted.",
                       "Please be sure that the ego.vsp file is an actual sprite."})},
        // The blank that ends the first explanation line is part of the text.
        Case{53, 84, 0,
             numbered(84, true, "A map file addressed in the game does not exist!",
                      {"Please besure that all map files exist and",
                       "are in the correct directory."})},
        Case{87, 82, 0,
             numbered(87, true, "Invalid Monster Image File",
                      {"A Monster Image File is in an invalid format or corrupted.",
                       "Please check all monster image files (VMI) are valid."})},
        Case{90, 0, 0,
             numbered(90, false, "Invalid Save File",
                      {"A save game you attempted to load was either in an invalid format,",
                       "saved in another version of VEK, or that of the wrong Game.",
                       "Be sure it is an actual save game, and of the right version of",
                       "the game and VEK."})},
        Case{5, 88, 1,
             {{"Error: 89", 4},
              {"Unsupported Video", 14},
              {"You have an unsupported video device such as CGA,", 15},
              {"monochrome, or Hercules. You must have EGA, VGA", 15},
              {"or MCGA to run VEK", 15}}},
        // Whatever no screen names goes to the generic one with its number.
        Case{53, 0, 0, runTimeError(53)}, Case{53, 88, 0, runTimeError(53)},
        Case{5, 0, 0, runTimeError(5)}, Case{5, 88, 2, runTimeError(5)},
        Case{62, 78, 0, runTimeError(62)}, Case{6, 79, 0, runTimeError(6)},
        Case{9, 0, 0, runTimeError(9)}, Case{85, 84, 0, runTimeError(85)}));

TEST(ErrorScreens, TheMapScreenLineEndsInABlank) {
  FixtureGame game;
  const VekRun run = game.runRoutine("key enter\n", [](Engine& vek) { showMissingMapError(vek); });
  // Read through rowText because row() drops trailing blanks. The words end at column 42, so
  // column 43 is the printed blank and must have the colour of the text.
  EXPECT_EQ(run.display().rowText(6).substr(0, 44), "Please besure that all map files exist and  ");
  EXPECT_EQ(run.color(6, 43), 15);
}

TEST(ErrorScreens, TheGenericScreenShowsTheNumberInItsScreenForm) {
  FixtureGame game;
  const VekRun run = game.runRoutine("key enter\n", [](Engine& vek) { handleEngineError(vek, 62); });
  // A blank before the number and one after it, on the line of the words.
  EXPECT_EQ(run.display().rowText(1).substr(0, 20), "Run Time error: 62  ");
  EXPECT_EQ(run.color(1, 18), 4);
}

TEST(ErrorScreens, AMarkerThatIsAlreadyGoneDoesNotStopTheEnd) {
  FixtureGame game;
  const VekRun run = game.runRoutine("key enter\n", [](Engine& vek) { handleEngineError(vek, 77); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.row(2), "Unexpected error #77");
  EXPECT_FALSE(run.traced("delete temp.vsv"));
}

TEST(ErrorScreens, KeysOtherThanEnterChangeNothing) {
  FixtureGame game;
  // The script runs out while the screen still waits: no key but Enter ends it.
  const VekRun run = game.runRoutine(
      "key x\nkey esc\nkey space\nkey f1\nkey up\nkey q\n",
      [](Engine& vek) { handleEngineError(vek, 81); }, [](Engine& vek) { createMarker(vek); });
  // 124 is the status of a run whose script ran out; Enter would have given 1.
  EXPECT_EQ(run.status, 124);
  // Set although the wait never ended, so the handler stores the code before it waits for a key.
  EXPECT_EQ(run.vek->state.lastErrorCode, 81);
}

TEST(ErrorScreens, ARefusedVgaModeAtTheIntroIsTheOneFailureThatGoesOn) {
  FixtureGame game;
  // The engine is built but not run as a program, and the handler is called directly: the checks
  // below are reached only because it returns.
  VekRun run = game.engineOn("");
  run.state().errorContext = context::Video;
  handleEngineError(*run.vek, 5);
  // The value that leads error 5 to the unsupported video screen in the table above.
  EXPECT_EQ(run.state().videoFallback, 1);
  EXPECT_EQ(run.state().lastErrorCode, 5);
  EXPECT_EQ(run.state().errorContext, context::Video);
}

}  // namespace
}  // namespace engine
