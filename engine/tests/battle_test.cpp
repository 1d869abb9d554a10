// Battles: the screen, the command menu, FIGHT rounds in the order of agility, FLEE, the outcome
// (victory with gold, experience and at most one promotion; death with its song and the closing
// screen) and the songs around it all.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/failure.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;

// Order matters, since the tests fill it by position. Against the fixture player (attack 5,
// defence 3), {6, 4, 2, 3} takes 5 - 2 = 3 damage a blow and falls at the second, while its own
// blow costs the player 4 - 3 = 1.
struct Foe {
  int hp, attack, defense, agility;
};

// Every monster kind is the same Slime, so that the kind drawn changes nothing; the map allows
// the given kinds.
void writeBattleGame(FixtureGame& game, Foe foe, const std::vector<int>& kinds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
  // All ten kinds are filled because the kind is drawn: a kind left with the fixture's own figures
  // would make a test's result depend on the seed. The change has to come before writeGameData,
  // which puts the answers into the game's file.
  for (int k = 1; k <= 10; ++k)
    game.answers.monsters(k) = {"Slime", float(foe.hp), float(foe.attack), float(foe.defense),
                                float(foe.agility), "foe1.vmi"};
  game.writeGameData();
  formats::MapData map = testing::fixtureMap("town.mid");
  // A 1 allows a kind. With an empty `kinds` the map keeps the entries fixtureMap gave it.
  for (int k : kinds) map.mapMonsters(k) = 1;
  game.write("start.map", formats::mapFileBytes(map));
}

// The player of the fixture game at level 1: 30 hit points, attack 5, defence 3, agility 4.
VekRun battle(const FixtureGame& game, const std::string& script, double seed,
              const std::function<void(Engine&)>& setup = {}, const char* drivers = "none") {
  // The drivers line comes first in the script, ahead of the test's keys. With "none" the song
  // calls are of no interest; tests that read the song trace pass "both".
  return game.runInPlace(std::string("drivers ") + drivers + "\n" + script, runBattle,
                         [seed, setup](Engine& vek) {
                           // The order is fixed: startPlay sets up the running game, `setup` then
                           // changes single values of it, and the seed comes last so that no
                           // number drawn during the preparation shifts the draws the test counts
                           // on.
                           testing::startPlay(vek);
                           if (setup) setup(vek);
                           vek.machine.random().seed(seed);
                         });
}

// What a generator in the state of `seed` draws as the whole numbers 1..n of `ranges`, in turn.
std::vector<int> drawsAfter(double seed, const std::vector<int>& ranges) {
  // A separate generator is used, so looking ahead leaves the engine's own untouched. Each
  // fraction from 0 up to but not including 1 is scaled, cut to a whole number and raised by one:
  // with n = 3, a draw of 0.7 gives 2.1, then 2, then 3.
  pc::Random draw;
  draw.seed(seed);
  std::vector<int> drawn;
  for (int n : ranges) drawn.push_back(static_cast<int>(n * static_cast<double>(draw.next())) + 1);
  return drawn;
}

// A seed whose draws after the monster's (one, every kind being allowed) begin with `wanted`.
double seedDrawing(const std::vector<int>& ranges, const std::vector<int>& wanted) {
  // The leading 10 stands for the choice among the ten allowed kinds, which uses up the first
  // number of a battle. On a map allowing fewer kinds this range would not match.
  std::vector<int> all = {10};
  all.insert(all.end(), ranges.begin(), ranges.end());
  // The search has no upper limit, so `wanted` must have as many entries as `ranges`, each between
  // 1 and its range; otherwise no seed ever matches and the test hangs.
  for (int seed = 1;; ++seed) {
    const std::vector<int> drawn = drawsAfter(seed, all);
    if (std::vector<int>(drawn.begin() + 1, drawn.end()) == wanted) return seed;
  }
}

// Five letters and seven blanks. The \"appeared\" and \"attacks you\" lines print the name at this
// full width, while the lines about the player's blow show it without the blanks, so those are
// spelled out in the tests.
const std::string Slime = formats::fixedWidth("Slime", 12);

// The line character takes several bytes in UTF-8, so it is appended as a string 40 times; the
// string constructor that repeats a single char could not hold it.
std::string divider() {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "─";
  return line;
}

int snapRowCount(const VekRun& run, const std::string& snap) { return static_cast<int>(run.snapText(snap).size()); }

// Rows count from 1, as on the screen. A row below the last one the snapshot holds reads as empty,
// so a blank row compares equal to \"\" whether or not the snapshot kept it.
std::string snapRow(const VekRun& run, const std::string& snap, int row) {
  const auto rows = run.snapText(snap);
  return row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row) - 1] : std::string();
}

// The battle log's rows 20 to 24 in a snapshot.
std::vector<std::string> logOf(const VekRun& run, const std::string& snap) {
  std::vector<std::string> log;
  for (int row = 20; row <= 24; ++row) log.push_back(snapRow(run, snap, row));
  return log;
}

// Fills the expected rows up to five, the number logOf returns, so a test names only the written
// lines and still checks that the rest of the log is blank.
std::vector<std::string> log(std::vector<std::string> rows) {
  rows.resize(5);
  return rows;
}

// Two rounds are played. The first takes the monster from 6 to 3 and the player from 30 to 29; in
// the second the player's blow brings the monster to 0 before it can answer, which is why the
// player ends at 29 and not 28.
TEST(Battle, AWonBattleShowsItsScreenAndLogAndGivesGoldAndExperience) {
  FixtureGame game;
  writeBattleGame(game, {6, 4, 2, 3});
  VekRun run = battle(game,
                      "snap screen\nkey enter\nsnap hit\nkey enter\nsnap struck\nkey enter\n"
                      "snap again\nkey enter\nkey enter\nsnap won\nkey enter\n",
                      1, {}, "both");
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(snapRowCount(run, "screen"), 20);
  const std::vector<std::string> screen = {
      "┌──────────────┐       ┌──────────────┐", "│Hero          │       │Command       │",
      "├──────────────┤       ├──────────────┤", "│HP: 30 / 30   │       │► FIGHT       │",
      "│Level: 1      │       │  FLEE        │", "└──────────────┘       └──────────────┘"};
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(snapRow(run, "screen", row), screen[size_t(row) - 1]) << row;
  for (int row = 7; row <= 18; ++row) EXPECT_EQ(snapRow(run, "screen", row), "") << row;
  EXPECT_EQ(snapRow(run, "screen", 19), divider());
  EXPECT_EQ(snapRow(run, "screen", 20), "A(n) " + Slime + " appeared!");
  // The monster's picture at (141, 76): colour 1 on its left half, 2 on its right.
  const testing::Picture picture = run.snapPicture("screen");
  // The picture covers columns 141 to 178 and rows 76 to 123, with the colours changing between
  // 159 and 160. The first four points lie on its corners and that seam; the last three lie one
  // pixel outside its left, right and lower edges and must be background.
  for (auto [x, y, color] : std::vector<std::tuple<int, int, int>>{
           {141, 76, 1}, {159, 100, 1}, {160, 100, 2}, {178, 123, 2}, {140, 76, 0}, {179, 100, 0}, {150, 124, 0}})
    EXPECT_TRUE(testing::sameColor(picture.at(x, y), pc::standardColor(color))) << x << "," << y;

  // The player is quicker: the player's blow, then the monster's.
  EXPECT_EQ(logOf(run, "hit"), log({"You attack the Slime", "The Slime took 3  damage!"}));
  EXPECT_EQ(logOf(run, "struck"), log({"You attack the Slime", "The Slime took 3  damage!",
                                       "The " + Slime + " attacks you!", "You recieved 1  damage!"}));
  // The log is blank again, the hit points are shown anew and the pointer is back on FIGHT.
  EXPECT_EQ(logOf(run, "again"), log({}));
  EXPECT_EQ(snapRow(run, "again", 4), "│HP: 29 / 30   │       │► FIGHT       │");
  EXPECT_EQ(logOf(run, "won"), log({"You attack the Slime", "The Slime took 3  damage!",
                                    "You defeated the monster!"}));

  const EngineState& s = run.state();
  EXPECT_EQ(s.player.playerGold, 1);
  EXPECT_EQ(s.player.playerExperience, 2);
  EXPECT_EQ(s.player.playerHp, 29);
  EXPECT_EQ(s.player.playerLevel, 1);
  EXPECT_EQ(s.foe.foeHp, 0);
  EXPECT_EQ(s.battleState, No);
  EXPECT_EQ(s.currentKey, "\r");

  // The map's song gives way to battle.mid and begins again from its start afterwards.
  const int battleOpened = run.traceIndex("song open battle.mid");
  // The two trace entries before this one are read next, so an index below 2 has to stop the test
  // here.
  ASSERT_GE(battleOpened, 2);
  EXPECT_EQ(run.trace[size_t(battleOpened) - 2], "song stop");
  // Only the beginning is compared, because the trace line goes on with the song's handle, whose
  // number is no concern of this test.
  EXPECT_EQ(run.trace[size_t(battleOpened) - 1].rfind("song free town.mid", 0), 0u);
  EXPECT_EQ(run.trace[size_t(battleOpened) + 2].rfind("song play battle.mid", 0), 0u);
  std::vector<std::string> after;
  // Collection starts after the open, load and play of battle.mid. Restart lines are left out,
  // since they say nothing about the change of songs, and the handle is cut off; a line without
  // one stays whole, because substr then runs to the end.
  for (size_t i = size_t(battleOpened) + 3; i < run.trace.size(); ++i)
    if (run.trace[i].rfind("song ", 0) == 0 && run.trace[i].rfind("song restart", 0) != 0)
      after.push_back(run.trace[i].substr(0, run.trace[i].find(" handle")));
  EXPECT_EQ(after, (std::vector<std::string>{"song stop", "song free battle.mid", "song open town.mid",
                                             "song load town.mid", "song play town.mid"}));
}

// Down, down and up visit FLEE, FIGHT and FLEE again, so the pointer wraps in both directions. The
// x is ignored, and the Enter after it therefore chooses FLEE.
TEST(Battle, ThePointerMovesAndWrapsAndEqualAgilityCannotFlee) {
  FixtureGame game;
  writeBattleGame(game, {6, 4, 2, 4});
  const double seed = 7;
  VekRun run = battle(game,
                      "key down\nsnap flee\nkey down\nsnap fight\nkey up\nsnap up\nkey x\nkey enter\n"
                      "snap back\n",
                      seed);
  // The script runs out while the menu still waits for a key, which ends the run with 124. A
  // battle that came to its end gives 0, so the status tells the two apart throughout these tests.
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(snapRow(run, "flee", 4), "│HP: 30 / 30   │       │  FIGHT       │");
  EXPECT_EQ(snapRow(run, "flee", 5), "│Level: 1      │       │► FLEE        │");
  EXPECT_EQ(snapRow(run, "fight", 4), "│HP: 30 / 30   │       │► FIGHT       │");
  EXPECT_EQ(snapRow(run, "fight", 5), "│Level: 1      │       │  FLEE        │");
  EXPECT_EQ(snapRow(run, "up", 5), "│Level: 1      │       │► FLEE        │");
  // FLEE with equal agility: no message, nothing drawn; the menu comes back on FIGHT.
  EXPECT_EQ(logOf(run, "back"), log({}));
  EXPECT_EQ(snapRow(run, "back", 4), "│HP: 30 / 30   │       │► FIGHT       │");
  EXPECT_EQ(snapRow(run, "back", 5), "│Level: 1      │       │  FLEE        │");
  EXPECT_EQ(run.state().battleState, Yes);
  pc::Random expected;
  expected.seed(seed);
  expected.next();  // the monster's draw
  // Both generators must stand at the same place: had FLEE drawn a number despite the equal
  // agility, the engine's would be one step ahead and the values would differ.
  EXPECT_EQ(run.vek->machine.random().next(), expected.next());
}

// The player's agility is 4. Against 3 the draws 2 and 3 succeed; against 5 only the 1 does. All
// six combinations are forced by seed, so no odds are sampled.
TEST(Battle, FleeingSucceedsTwiceInThreeWhenQuickerAndOnceInThreeWhenSlower) {
  struct Case {
    int foeAgility;
    int draw;
    bool away;
  };
  for (const Case& c : {Case{3, 1, false}, Case{3, 2, true}, Case{3, 3, true}, Case{5, 1, true},
                        Case{5, 2, false}, Case{5, 3, false}}) {
    // The leading colons are needed: inside this namespace plain `testing` means the engine's own
    // test helpers, not GoogleTest.
    SCOPED_TRACE(::testing::Message() << "foe agility " << c.foeAgility << " draw " << c.draw);
    FixtureGame game;
    writeBattleGame(game, {6, 4, 2, c.foeAgility});
    VekRun run = battle(game,
                        "key down\nkey enter\nsnap attempt\nkey enter\nsnap second\nkey enter\n"
                        "snap third\nkey enter\n",
                        seedDrawing({3}, {c.draw}));
    EXPECT_EQ(logOf(run, "attempt"), log({"You attempt to escape..."}));
    if (c.away) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(logOf(run, "second"), log({"You attempt to escape...", "You got away safely."}));
      EXPECT_EQ(run.state().battleState, No);
      EXPECT_EQ(run.state().player.playerHp, 30);
    } else {
      // The monster takes its half-turn, and the battle goes on.
      EXPECT_EQ(run.status, 124);
      EXPECT_EQ(logOf(run, "second"), log({"You attempt to escape...", "But it failed!"}));
      EXPECT_EQ(logOf(run, "third"), log({"You attempt to escape...", "But it failed!",
                                          "The " + Slime + " attacks you!", "You recieved 1  damage!"}));
      EXPECT_EQ(run.state().battleState, Yes);
      EXPECT_EQ(run.state().player.playerHp, 29);
    }
  }
}

TEST(Battle, EqualAgilityDrawsTheFirstStrikerEachRound) {
  // With equal agility a draw of 1 lets the player strike first, a 2 the monster. Its 3 hit points
  // fall to one blow, so the first striker alone decides whether the player loses a point.
  for (int first : {1, 2}) {
    SCOPED_TRACE(first);
    FixtureGame game;
    writeBattleGame(game, {3, 4, 2, 4});
    // The command, each blow's Enter, then the victory.
    const std::string blows = first == 1 ? "key enter\n" : "key enter\nkey enter\n";
    VekRun run = battle(game, "key enter\n" + blows + "snap end\nkey enter\n", seedDrawing({2}, {first}));
    EXPECT_EQ(run.status, 0);
    if (first == 1) {
      // The player's blow ends it: the monster never strikes.
      EXPECT_EQ(logOf(run, "end"), log({"You attack the Slime", "The Slime took 3  damage!",
                                        "You defeated the monster!"}));
      EXPECT_EQ(run.state().player.playerHp, 30);
    } else {
      // The fifth line's end scrolled the log inside its five rows.
      EXPECT_EQ(logOf(run, "end"), log({"You recieved 1  damage!", "You attack the Slime",
                                        "The Slime took 3  damage!", "You defeated the monster!"}));
      EXPECT_EQ(snapRow(run, "end", 19), divider());  // the scroll stays below the divider
      EXPECT_EQ(run.state().player.playerHp, 29);
    }
  }
}

// The blow is 40 - 3 = 37 against 30 hit points. The state keeps the true result, -7, and only the
// screen shows it as 0.
TEST(Battle, ASlainPlayerSeesZeroHitPointsHearsTheDeathSongAndTheGameCloses) {
  FixtureGame game;
  writeBattleGame(game, {6, 40, 2, 9});
  VekRun run = battle(game, "key enter\nkey enter\nsnap slain\nkey enter\n", 1,
                      [](Engine& vek) { createMarker(vek); }, "both");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(logOf(run, "slain"), log({"The " + Slime + " attacks you!", "You recieved 37  damage!",
                                      "You were slain!"}));
  EXPECT_EQ(snapRow(run, "slain", 4), "│HP: 0 / 30    │       │  FIGHT       │");
  EXPECT_EQ(run.state().player.playerHp, -7);
  // The quicker monster struck first (the log's first row); the player never did.
  const int death = run.traceIndex("song open death.mid");
  ASSERT_GT(death, 0);
  EXPECT_EQ(run.trace[size_t(death) - 1].rfind("song free battle.mid", 0), 0u);
  EXPECT_EQ(run.trace[size_t(death) + 2].rfind("song play death.mid", 0), 0u);
  const int freed = run.traceIndexWith("song free death.mid");
  ASSERT_GT(freed, death);
  EXPECT_EQ(run.trace[size_t(freed) - 1], "song stop");
  // The death song is freed while the game's screen is still up, before the closing screen
  // switches to text mode.
  EXPECT_LT(freed, run.traceIndex("mode text80"));
  EXPECT_EQ(run.tracedWith("song open town.mid").size(), 1u);  // only the map's first entry
  EXPECT_EQ(run.display().mode(), pc::VideoMode::Text80);
  EXPECT_EQ(run.row(1), "Thank you for using VEK");
  EXPECT_FALSE(game.exists("temp.vsv"));
}

// Both sides' attack only equals the other's defence, 5 against 5 and 3 against 3, so the damage
// is nothing and each blow is reported as failed.
TEST(Battle, WhenNeitherSideCanHurtTheOtherOnlyFleeingEndsIt) {
  FixtureGame game;
  writeBattleGame(game, {6, 3, 5, 3});
  const std::string oneFight = "key enter\nkey enter\nkey enter\n";
  // The seed makes the first number after the monster's a 2, which lets the quicker player escape.
  // That number is meant for the FLEE after three rounds, so it holds only as long as rounds with
  // unequal agility draw nothing.
  VekRun run = battle(game,
                      "key enter\nkey enter\nsnap failed\nkey enter\n" + oneFight + oneFight +
                          "key down\nkey enter\nkey enter\nkey enter\n",
                      seedDrawing({3}, {2}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(logOf(run, "failed"), log({"You attack the Slime", "But the attack failed!",
                                       "The " + Slime + " attacks you!", "But the attack failed!"}));
  EXPECT_EQ(run.state().player.playerHp, 30);
  EXPECT_EQ(run.state().foe.foeHp, 6);
  EXPECT_EQ(run.state().player.playerGold, 0);
  EXPECT_EQ(run.state().battleState, No);
}

// Defeat is checked after either side's blow, not only after the player's. With agility 5 the
// monster strikes first, and having 0 hit points already, it falls after its own attack.
TEST(Battle, AMonsterWithoutHitPointsFallsAtTheFirstBlowOfEitherSide) {
  for (int foeAgility : {3, 5}) {
    SCOPED_TRACE(foeAgility);
    FixtureGame game;
    writeBattleGame(game, {0, 4, 2, foeAgility});
    VekRun run = battle(game, "key enter\nkey enter\nsnap end\nkey enter\n", 1);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> firstBlow =
        foeAgility < 4 ? std::vector<std::string>{"You attack the Slime", "The Slime took 3  damage!"}
                       : std::vector<std::string>{"The " + Slime + " attacks you!", "You recieved 1  damage!"};
    EXPECT_EQ(logOf(run, "end"), log({firstBlow[0], firstBlow[1], "You defeated the monster!"}));
    EXPECT_EQ(run.state().player.playerGold, 1);
  }
}

TEST(Battle, AVictoryPromotesByOneLevelAtMostAndNeverPastTen) {
  // A victory brings 2 points, so 7 becomes 9 and stays below the threshold of 10, while 8 reaches
  // it exactly and promotes. 500 is past every threshold and still gives one level; at level 10
  // the points rise but the level stays.
  struct Case {
    int level, experience, newLevel;
  };
  // The fixture's thresholds are running totals: 10 for level 1, 20 for 2, ... 90 for 9.
  for (const Case& c : {Case{1, 7, 1}, Case{1, 8, 2}, Case{1, 500, 2}, Case{9, 88, 10}, Case{10, 500, 10}}) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " experience " << c.experience);
    FixtureGame game;
    writeBattleGame(game, {1, 0, 0, 0});
    VekRun run = battle(game, "key enter\nkey enter\nkey enter\nsnap promoted\nkey enter\n", 1, [c](Engine& vek) {
      vek.state.player.playerLevel = static_cast<int16_t>(c.level);
      vek.state.player.playerExperience = static_cast<int16_t>(c.experience);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state().player.playerLevel, c.newLevel);
    EXPECT_EQ(run.state().player.playerExperience, c.experience + 2);
    if (c.newLevel != c.level) {
      // The attack, the damage and the victory fill rows 20 to 22, so the promotion lands on 23.
      // Without one the row is not checked.
      EXPECT_EQ(snapRow(run, "promoted", 23), "You have been promoted to level " + std::to_string(c.newLevel) + " .");
    }
    // A promotion raises no hit points.
    EXPECT_EQ(run.state().player.playerHp, 30);
  }
}

TEST(Battle, TheHitPointsLineNeverKeepsDigitsOfALongerOne) {
  FixtureGame game;
  writeBattleGame(game, {50, 98, 2, 9});
  // The maximum is set in the setup because updateDerivedStats would take it from the level table
  // again. The monster's blow is 98 - 3 = 95, so \"100 / 100\" shrinks to \"5 / 100\" and two
  // characters must be blanked.
  VekRun run = battle(game, "key enter\nkey enter\nkey enter\nsnap after\n", 1, [](Engine& vek) {
    vek.state.player.playerMaxHp = 100;
    vek.state.player.playerHp = 100;
  });
  EXPECT_EQ(snapRow(run, "after", 4), "│HP: 5 / 100   │       │► FIGHT       │");
}

TEST(Battle, AMapThatAllowsNoMonsterStartsNoBattleButMovesTheSpots) {
  FixtureGame game;
  writeBattleGame(game, {6, 4, 2, 3}, {});
  formats::MapData map = testing::fixtureMap("town.mid");
  for (int k = 1; k <= 10; ++k) map.mapMonsters(k) = 2;  // only 1 allows a kind
  map.encounterCount = 2;
  game.write("start.map", formats::mapFileBytes(map));
  const double seed = 99;
  // checkEncounter is run in place of runBattle, because the moving of the spots belongs to it and
  // has to happen even when no battle follows.
  VekRun run = game.runInPlace("drivers both\n", checkEncounter, [seed](Engine& vek) {
    testing::startPlay(vek);
    vek.state.encounterX(2) = 3, vek.state.encounterY(2) = 4;
    vek.machine.random().seed(seed);
  });
  EXPECT_EQ(run.status, 0);  // nothing waited for a key
  EXPECT_FALSE(run.traced("song open battle.mid"));
  EXPECT_FALSE(run.traced("song stop"));
  EXPECT_EQ(run.state().battleState, No);
  pc::Random expected;
  expected.seed(seed);
  for (int i = 0; i < 4; ++i) expected.next();  // the two spots placed anew
  // Two spots with a column and a row each make four draws. A fifth, spent on choosing a monster
  // from an empty selection, would put the generators out of step.
  EXPECT_EQ(run.vek->machine.random().next(), expected.next());
}

TEST(Battle, PickFoeBringsOnlyKindsTheMapAllowsTheTenthToo) {
  FixtureGame game;
  VekRun run = game.engineOn("");
  EngineState& s = run.state();
  // Each figure of a kind lies in its own range of ten, so a value copied into the wrong field of
  // the foe shows at once: kind 10 must give 10, 20, 30 and 40 in that order.
  for (int k = 1; k <= 10; ++k)
    s.game.monsters(k) = {"Kind " + std::to_string(k), int16_t(k), int16_t(10 + k), int16_t(20 + k),
                          int16_t(30 + k), "kind" + std::to_string(k) + ".vmi"};
  s.map.mapMonsters(10) = 1;
  pickFoe(*run.vek);
  EXPECT_EQ(s.foe.foeName, "Kind 10     ");
  EXPECT_EQ(s.foe.foeHp, 10);
  EXPECT_EQ(s.foe.foeAttack, 20);
  EXPECT_EQ(s.foe.foeDefense, 30);
  EXPECT_EQ(s.foe.foeAgility, 40);
  EXPECT_EQ(s.foe.foeImageFile, formats::fixedWidth("kind10.vmi", 25));
  s.map.mapMonsters(3) = 1;
  std::set<std::string> seen;
  // With two kinds allowed, sixty picks leave practically no chance of missing one, and the set
  // would also show a kind that is not allowed.
  for (int i = 0; i < 60; ++i) {
    pickFoe(*run.vek);
    seen.insert(s.foe.foeName);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Kind 3      ", "Kind 10     "}));
  // A long name is cut to 12 characters.
  s.map.mapMonsters(3) = 0;
  s.game.monsters(10).monsterName = "A very long monster name";
  pickFoe(*run.vek);
  EXPECT_EQ(s.foe.foeName, "A very long ");
  // With no kind allowed there is nothing to draw: the call returns and the monster stays.
  s.map.mapMonsters(10) = 0;
  pickFoe(*run.vek);
  EXPECT_EQ(s.foe.foeName, "A very long ");
}

// Both sums come to 32768, one more than 16 bits hold: 32766 + 2 experience and 32767 + 1 gold.
// The gold limit of 999 does not help, since updateDerivedStats applies it in the map step and not
// when the gold is won.
TEST(Battle, ExperienceOrGoldBeyond16BitsFailsWith6) {
  for (bool experience : {true, false}) {
    SCOPED_TRACE(experience ? "experience" : "gold");
    FixtureGame game;
    writeBattleGame(game, {1, 0, 0, 0});
    VekRun run = game.engineOn("drivers none\nkey enter\nkey enter\nkey enter\n");
    Engine& vek = *run.vek;
    testing::startPlay(vek);
    if (experience)
      vek.state.player.playerExperience = 32766;
    else
      vek.state.player.playerGold = 32767;
    // Starting from 0 makes a battle that ends without a failure miss the expected 6, so the test
    // cannot pass by nothing being thrown.
    int failure = 0;
    try {
      runBattle(vek);
    } catch (const pc::Failure& f) {
      failure = f.number;
    }
    EXPECT_EQ(failure, 6);
  }
}

}  // namespace
}  // namespace engine
