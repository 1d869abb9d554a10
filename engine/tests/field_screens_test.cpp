// The screens that open over the map during play: controls, status, inventory and the quit
// question; their rows, their keys and the map they give back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/text_rules.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

// A text as printCentered places it: from column 20 - half its length.
std::string centred(const std::string& text) {
  // Holds for texts of up to 39 characters: 39 / 2 is 19, which leaves no blank, and a longer one
  // would turn the count negative before the cast. "Inventory" has 9, so 15 blanks put it at
  // column 16.
  return std::string(static_cast<size_t>(19 - static_cast<int>(text.size()) / 2), ' ') + text;
}

// Opens one screen directly over a map in play, without the play loop around it, so what is
// checked is what the screen itself leaves behind.
VekRun onMap(const FixtureGame& game, const std::string& script, const std::function<void(Engine&)>& screen,
             const std::function<void(Engine&)>& setup = {}) {
  return game.runInPlace("drivers none\n" + script, screen, [setup](Engine& vek) {
    // startPlay comes first because it ends by setting up the player's figures; the values from
    // setup then stand when the screen opens.
    testing::startPlay(vek);
    if (setup) setup(vek);
  });
}

void expectMapBack(const VekRun& run) {
  // This point lies in the cell of column 7, row 7, away from the tile's marked corner pixel, so
  // it has the plain colour of tile 1.
  EXPECT_EQ(run.display().point(100, 100), 1);  // tile 1
  // The middle of the player's cell: at 16 pixels a cell, column 3 starts at 32 and row 4 at 48.
  // The sprite has colour 14 there.
  EXPECT_EQ(run.display().point(16 * 2 + 8, 16 * 3 + 8), 14);  // the player on (3, 4)
}

std::vector<std::string> rows(const VekRun& run, const std::string& snap, int count) {
  std::vector<std::string> text = run.snapText(snap);
  // Missing rows are filled up with empty ones, so a short snapshot fails in the comparison and
  // not by an index out of range.
  text.resize(static_cast<size_t>(count));
  return text;
}

TEST(ControlsHelp, ShowsTheKeysAndAnyKeyClosesItWithoutActing) {
  for (const char* key : {"x", "f6", "left", "enter"}) {
    SCOPED_TRACE(key);
    FixtureGame game;
    VekRun run = onMap(game, std::string("snap help\nkey ") + key + "\n", showControlsHelp);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(rows(run, "help", 14),
              (std::vector<std::string>{
                  centred("Game Controls"), "", centred("Arrow Keys -- Move player, Cursor, etc."),
                  centred("Enter -- Action Button"), centred("Tab -- Inventory"), centred("ESC -- Quit Game"),
                  centred("F1 -- This Help Menu"), centred("F3 -- Toggle Debug Status"),
                  centred("F5 -- Save Game"), centred("F6 -- Status"), centred("F7 -- Load Game"), "",
                  centred("Press ANY Key to Exit this Menu"), ""}));
    // The closing key is used up: left in currentKey it would still be there for the map step to
    // act on.
    EXPECT_EQ(run.state().currentKey, "");
    expectMapBack(run);
  }
}

// Two rounds in the play loop: Tab would open the inventory and Right would move the player, had
// the key that closes the help stayed in force.
TEST(ControlsHelp, TheClosingKeyOpensNothingAndMovesNothingInPlay) {
  FixtureGame game;
  // Tab closes the help; in the same pass the inventory would have been next.
  VekRun run = game.runInPlace("drivers none\nkey f1\nkey tab\nkey f1\nkey right\nsnap after\n",
                               testing::playPasses, testing::startPlay);
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.state().player.playerX, 3);
  EXPECT_TRUE(testing::sameColor(run.snapPicture("after").at(100, 100), pc::standardColor(1)));
}

TEST(StatusScreen, ShowsThePlayersFiguresInTheirFields) {
  FixtureGame game;
  VekRun run = onMap(game, "snap status\nkey f1\n", showStatus, [](Engine& vek) {
    PlayerState& p = vek.state.player;
    p.playerLevel = 3;
    p.playerHp = 25;
    p.playerMaxHp = 40;
    p.playerStrength = 7;
    p.playerAttack = -5;
    p.playerAgility = 6;
    p.playerVitality = 123;
    p.playerDefense = 12;
    p.playerExperience = 1000;
    // Names are held padded to twelve characters; the padding does not reach the expected rows, as
    // snapshot rows are trimmed.
    p.equippedWeapon = {"Sword 3     ", 3};
    p.equippedArmor = {"Armour 2    ", 2};
    p.equippedShield = {"Shield 1    ", 1};
  });
  EXPECT_EQ(run.status, 0);
  // Strength, agility, defense and the figures beside them stand right-aligned in three places, so
  // 7 has two extra blanks before it and -5 one. An experience of 1000 needs four and is shown
  // whole behind a percent sign, as PRINT USING marks an overflow.
  EXPECT_EQ(rows(run, "status", 15),
            (std::vector<std::string>{"             Current status...", "", "    Name: Hero", "    Level:  3",
                                      "    HP: 25 / 40", "    Strength:   7     Attack:  -5",
                                      "    Agility:   6      Vitality: 123",
                                      "    Defense:  12      Experience: %1000", "",
                                      "    Weapon Equiped: Sword 3", "    Armor Equiped: Armour 2",
                                      "    Shield Equiped: Shield 1", "", "         Press ANY KEY to EXIT", ""}));
  EXPECT_EQ(run.state().currentKey, "");
  expectMapBack(run);
}

// Potion (healing) x2, Key (plain) x1, Elixir (healing) x2, Map none, Lamp none, Rope (plain) x3.
void stockInventory(Engine& vek) {
  PlayerState& p = vek.state.player;
  const int counts[] = {0, 2, 1, 2, 0, 0, 3};
  for (int i = 1; i <= 6; ++i) p.itemCount(i) = static_cast<int16_t>(counts[i]);
  p.playerGold = 50;
}

// Takes one column: a row with it has four blanks where the others have five, which keeps the
// names in column 6.
const std::string Pointer = "►";

TEST(Inventory, ShowsTheItemsTheGoldAndThePointerThatWraps) {
  FixtureGame game;
  VekRun run = onMap(game,
                     "wait 30\nsnap open\nkey up\nwait 30\nsnap up\nkey down\nwait 30\nsnap down\nkey esc\n",
                     showInventory, stockInventory);
  EXPECT_EQ(run.status, 0);
  // A count of 0 still takes its row: items 4 and 5 leave rows 7 and 8 empty, and the rope stays
  // on row 9.
  EXPECT_EQ(rows(run, "open", 15),
            (std::vector<std::string>{centred("Inventory"), "", "", Pointer + "    Potion      x 2",
                                      "     Key         x 1", "     Elixir      x 2", "", "",
                                      "     Rope        x 3", "", " 50  Gold", "",
                                      "Use the arrow Keys to Select an item.",
                                      "Press Enter to Select. Esc to cancel.", ""}));
  // Up from the first item goes to the sixth; down from the sixth to the first.
  EXPECT_EQ(rows(run, "up", 9)[3], "     Potion      x 2");
  EXPECT_EQ(rows(run, "up", 9)[8], Pointer + "    Rope        x 3");
  EXPECT_EQ(rows(run, "down", 9)[3], Pointer + "    Potion      x 2");
  EXPECT_EQ(rows(run, "down", 9)[8], "     Rope        x 3");
  EXPECT_EQ(run.state().currentKey, "");
  expectMapBack(run);
}

TEST(Inventory, HealingItemsAreUsedUpPlainItemsAndEmptyRowsDoNothing) {
  FixtureGame game;
  // The pointer goes from item 1 to 2, 3 and then 5, where Enter finds nothing to use.
  VekRun run = onMap(game,
                     // The potion twice at full health, then Enter on its empty row.
                     "key enter\nwait 30\nsnap one\nkey enter\nwait 30\nsnap none\nkey enter\n"
                     // The key (plain), then the elixir twice from 50 of 100.
                     "key down\nkey enter\nkey down\nkey enter\nwait 30\nsnap healed\nkey enter\n"
                     "key down\nkey down\nkey enter\nkey esc\n",
                     showInventory, [](Engine& vek) {
                       stockInventory(vek);
                       // Full health throughout: 30 of 30 cannot rise, yet each potion and elixir
                       // is still used up.
                       vek.state.player.playerMaxHp = 30;
                       vek.state.player.playerHp = 30;
                     });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(rows(run, "one", 4)[3], Pointer + "    Potion      x 1");
  // The last one clears its row; the pointer stays on it.
  EXPECT_EQ(rows(run, "none", 4)[3], Pointer);
  EXPECT_EQ(rows(run, "healed", 6)[4], "     Key         x 1");
  EXPECT_EQ(rows(run, "healed", 6)[5], Pointer + "    Elixir      x 1");
  const PlayerState& p = run.state().player;
  EXPECT_EQ(p.itemCount(1), 0);
  EXPECT_EQ(p.itemCount(2), 1);
  EXPECT_EQ(p.itemCount(3), 0);
  EXPECT_EQ(p.itemCount(6), 3);
  EXPECT_EQ(p.playerHp, 30);
}

TEST(Inventory, AHealingItemGivesThirtyHitPointsUpToTheMaximum) {
  struct Case {
    int hp, maxHp, after;
  };
  // Thirty is added and the sum cut at the maximum: 50 gives 80, while 95 would give 125 and stops
  // at 100. A negative figure counts up in the same way, from -20 to 10.
  for (const Case& c : {Case{50, 100, 80}, Case{95, 100, 100}, Case{-20, 30, 10}}) {
    SCOPED_TRACE(c.hp);
    FixtureGame game;
    VekRun run = onMap(game, "key enter\nkey esc\n", showInventory, [c](Engine& vek) {
      stockInventory(vek);
      vek.state.player.playerHp = static_cast<int16_t>(c.hp);
      vek.state.player.playerMaxHp = static_cast<int16_t>(c.maxHp);
    });
    EXPECT_EQ(run.state().player.playerHp, c.after);
    EXPECT_EQ(run.state().player.itemCount(1), 1);
  }
}

TEST(Inventory, WithNothingInItThePointerStillVisitsSixRows) {
  FixtureGame game;
  VekRun run = onMap(game, "key down\nkey down\nkey down\nkey down\nkey down\nkey enter\nwait 30\nsnap last\nkey esc\n",
                     showInventory, [](Engine& vek) { vek.state.player.playerHp = 10; });
  EXPECT_EQ(run.status, 0);
  const auto shown = rows(run, "last", 11);
  for (int r = 4; r <= 8; ++r) EXPECT_EQ(shown[static_cast<size_t>(r) - 1], "") << r;
  // Five steps down from item 1 reach item 6 on row 9, past rows that show nothing.
  EXPECT_EQ(shown[8], Pointer);
  EXPECT_EQ(shown[10], " 0  Gold");
  EXPECT_EQ(run.state().player.playerHp, 10);
}

TEST(Inventory, ANegativeCountPrintsNotEvenItsEmptyRow) {
  FixtureGame game;
  VekRun run = onMap(game, "snap shown\nkey esc\n", showInventory, [](Engine& vek) {
    stockInventory(vek);
    vek.state.player.itemCount(1) = -1;
  });
  // Item 1 takes no row at all, so the rest move up by one: the key is on row 4 where it is
  // otherwise on row 5, and the gold on row 10 instead of 11.
  const auto shown = rows(run, "shown", 11);
  EXPECT_EQ(shown[3], "     Key         x 1");
  EXPECT_EQ(shown[9], " 50  Gold");
}

TEST(QuitQuestion, EscGoesBackToTheMapWithTheSongStillPlaying) {
  FixtureGame game;
  // Thirty seconds are meant to outlast the run. The fixture's own half second could end on the
  // way, and a restart by the loop would then spoil the last check.
  game.write("town.mid", testing::songBytes(30.0));
  VekRun run = game.runInPlace("drivers both\nkey esc\nsnap question\nkey x\nkey esc\nkey right\nsnap after\n",
                               testing::playPasses, testing::startPlay);
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(rows(run, "question", 5),
            (std::vector<std::string>{"Are you sure you want to quit?", "Game Progress will not be",
                                      "saved automatically.", "Press Enter to Quit or ESC to continue.", ""}));
  EXPECT_EQ(run.state().quitRequested, 0);
  EXPECT_EQ(run.state().player.playerX, 4);  // play goes on
  EXPECT_TRUE(testing::sameColor(run.snapPicture("after").at(100, 100), pc::standardColor(1)));
  // One open, no stop and no restart together mean that the question left the song alone.
  EXPECT_EQ(run.tracedWith("song open town.mid").size(), 1u);
  EXPECT_FALSE(run.traced("song stop"));
  EXPECT_TRUE(run.tracedWith("song restart").empty());
}

TEST(QuitQuestion, EnterStopsAndFreesTheSongAndLeavesTheQuestionShown) {
  FixtureGame game;
  VekRun run = game.runInPlace("drivers both\nkey x\nkey enter\n", confirmQuit, testing::startPlay);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.state().quitRequested, 1);
  EXPECT_EQ(run.display().point(100, 100), 0);  // not redrawn
  EXPECT_EQ(run.row(1), "Are you sure you want to quit?");
  const int stopped = run.traceIndex("song stop");
  ASSERT_GT(stopped, 0);
  // The freeing must be the very next trace line; rfind at position 0 tests how the line begins,
  // so what follows the file name is not compared.
  EXPECT_EQ(run.trace[static_cast<size_t>(stopped) + 1].rfind("song free town.mid", 0), 0u);

  // In play the closing screen follows.
  VekRun played = game.runInPlace("drivers both\nkey esc\nkey enter\n", testing::playPasses, testing::startPlay);
  // quitRequested 1 ends the loop in playPasses, which then draws this screen and returns.
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.row(1), "Thank you for using VEK");
}

}  // namespace
}  // namespace engine
