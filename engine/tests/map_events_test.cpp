// Map events fired with Enter on or beside their cell, their message window over the bottom of
// the map and their five effects; the hidden spots, drawn anew at every map entry and battle, and
// the battles they start.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/failure.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;
using testsupport::failureOf;

constexpr int StartX = 3, StartY = 4;  // the fixture game's start cell

// Takes plain ints and narrows them to the 16-bit fields. In these tests kind 1 adds param1 gold,
// 2 heals, 3 asks a question answered by texts param1 and param2, 4 gives one of item param1, and
// 5 equips number param2 of gear type param1. Kind 9 has no effect beyond its message.
formats::MapEvent event(int x, int y, int text, int kind, int param1 = 0, int param2 = 0) {
  return formats::MapEvent{int16_t(x), int16_t(y), int16_t(text), int16_t(kind), int16_t(param1),
                           int16_t(param2)};
}

// start.map with the given events (1 to n) and messages (1 to 5).
void writeEventMap(const FixtureGame& game, const std::vector<formats::MapEvent>& events,
                   const std::vector<std::string>& texts = {"Hello there", "Yes answer",
                                                            "No answer", "Fourth text",
                                                            "Fifth text"}) {
  formats::MapData map = testing::fixtureMap("town.mid");
  // The map's arrays count from 1 and the vectors from 0. Entries beyond the given ones keep what
  // the fixture map holds, so unused events stay at (0, 0).
  for (size_t e = 0; e < events.size(); ++e) map.mapEvents(static_cast<int>(e) + 1) = events[e];
  for (size_t t = 0; t < texts.size(); ++t) map.eventTexts(static_cast<int>(t) + 1) = texts[t];
  game.write("start.map", formats::mapFileBytes(map));
}

// checkMapEvents in a pass whose key is `key`, on the map, after `setup`.
VekRun fire(const FixtureGame& game, const std::string& script,
            const std::function<void(Engine&)>& setup = {}, const std::string& key = "\r") {
  return game.runInPlace(
      "drivers none\n" + script,
      [key](Engine& vek) {
        // The key goes straight into the state, so the script's keys are left for the waits inside
        // the event windows. A script without keys therefore suits a test in which no window
        // should open.
        vek.state.currentKey = key;
        checkMapEvents(vek);
      },
      [setup](Engine& vek) {
        // Play starts first, so that the values written by the setup are not overwritten by it.
        testing::startPlay(vek);
        // Calling an empty std::function would throw, and several tests pass no setup.
        if (setup) setup(vek);
      });
}


// The map is back: a pixel of the window's area shows its tile again (tile 1 is colour 1).
void expectMapBack(const VekRun& run) {
  EXPECT_EQ(run.display().point(100, 170), 1);
  EXPECT_EQ(run.display().point(300, 190), 1);
}

TEST(MapEvents, EachKindShowsItsMessageAndTakesEffect) {
  struct Case {
    const char* name;
    formats::MapEvent event;
    std::function<void(const PlayerState&)> check;
  };
  const std::vector<Case> cases = {
      {"gold", event(StartX, StartY, 1, 1, 25), [](const PlayerState& p) { EXPECT_EQ(p.playerGold, 125); }},
      {"gold lowered below 0", event(StartX, StartY, 1, 1, -130),
       [](const PlayerState& p) { EXPECT_EQ(p.playerGold, -30); }},
      {"healing", event(StartX, StartY, 1, 2), [](const PlayerState& p) { EXPECT_EQ(p.playerHp, 30); }},
      {"item", event(StartX, StartY, 1, 4, 2), [](const PlayerState& p) { EXPECT_EQ(p.itemCount(2), 4); }},
      {"weapon", event(StartX, StartY, 1, 5, 1, 3),
       [](const PlayerState& p) {
         // Gear names are padded to 12 characters, and the comparison includes the padding.
         EXPECT_EQ(p.equippedWeapon, (formats::GearRow{"Sword 3     ", 3}));
         EXPECT_EQ(p.equippedArmor.gearPower, 0);
       }},
      {"armour", event(StartX, StartY, 1, 5, 2, 4),
       [](const PlayerState& p) { EXPECT_EQ(p.equippedArmor, (formats::GearRow{"Armour 4    ", 4})); }},
      {"shield", event(StartX, StartY, 1, 5, 3, 5),
       [](const PlayerState& p) { EXPECT_EQ(p.equippedShield, (formats::GearRow{"Shield 5    ", 5})); }},
      {"gear of no kind", event(StartX, StartY, 1, 5, 4, 1),
       [](const PlayerState& p) {
         // Gear type 4 matches none of the three slots, so the event shows its message and leaves
         // them empty.
         EXPECT_EQ(p.equippedWeapon.gearPower + p.equippedArmor.gearPower + p.equippedShield.gearPower, 0);
       }},
      {"message only", event(StartX, StartY, 1, 9, 77, 77),
       [](const PlayerState& p) {
         // The parameters of 77 must have no effect, so the three values are still those of the
         // setup below.
         EXPECT_EQ(p.playerGold, 100);
         EXPECT_EQ(p.playerHp, 10);
         EXPECT_EQ(p.itemCount(2), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureGame game;
    writeEventMap(game, {c.event});
    // The starting values make each effect visible: 100 + 25 is 125 gold, 100 - 130 is -30, and 3
    // of item 2 become 4. The snapshot is taken while the window waits, before the Enter that
    // closes it.
    VekRun run = fire(game, "snap window\nkey enter\n", [](Engine& vek) {
      PlayerState& p = vek.state.player;
      p.playerGold = 100;
      p.playerHp = 10;
      p.itemCount(2) = 3;
    });
    EXPECT_EQ(run.status, 0);
    c.check(run.state().player);
    const auto rows = run.snapText("window");
    EXPECT_EQ(rows[20], "Hello there");
    EXPECT_EQ(rows[21], "");
    EXPECT_EQ(rows[23], "");
    // The window covers only the two bottom rows of map cells.
    const testing::Picture shown = run.snapPicture("window");
    // Pixel row 159 is the last line of map above the window, which starts at 160, text row 20
    // counted from 0. At column 100 the second check is clear of the message, whose 11 letters of
    // 8 pixels end at column 87.
    EXPECT_TRUE(testing::sameColor(shown.at(100, 159), pc::standardColor(1)));
    EXPECT_TRUE(testing::sameColor(shown.at(100, 165), pc::standardColor(0)));
    expectMapBack(run);
  }
}

TEST(MapEvents, FireFromTheirCellAndTheEightAroundItOnly) {
  struct Case {
    int playerX, playerY, eventX, eventY;
    bool fires;
  };
  std::vector<Case> cases;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) cases.push_back({StartX, StartY, StartX + dx, StartY + dy, true});
  // These cells are two steps away along at least one axis, just outside the reach of one step in
  // both directions.
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, 1}})
    cases.push_back({StartX, StartY, StartX + dx, StartY + dy, false});
  // An event at (0, 0) is in reach of the cell (1, 1) alone; so are the map's unused events,
  // which stand at (0, 0) with an empty message.
  cases.push_back({1, 1, 0, 0, true});
  // One step right of or below (1, 1) is already out of reach of (0, 0).
  cases.push_back({2, 1, 0, 0, false});
  cases.push_back({1, 2, 0, 0, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "player " << c.playerX << "," << c.playerY << " event "
                                      << c.eventX << "," << c.eventY);
    FixtureGame game;
    writeEventMap(game, {event(c.eventX, c.eventY, 1, 1, 1)});
    // An event that fires waits for Enter; one that does not leaves the script untouched.
    const bool onCornerCell = c.playerX == 1 && c.playerY == 1;
    std::string enters;
    // On (1, 1) the written event and the unused ones at (0, 0) fire one after another, and each
    // waits, which takes five Enters. Elsewhere a firing event takes one.
    for (int i = 0; i < (c.fires ? (onCornerCell ? 5 : 1) : 0); ++i) enters += "key enter\n";
    VekRun run = fire(game, enters, [c](Engine& vek) {
      vek.state.player.playerX = static_cast<int16_t>(c.playerX);
      vek.state.player.playerY = static_cast<int16_t>(c.playerY);
    });
    EXPECT_EQ(run.status, 0);
    // The unused events in the corner give no gold, so the total is 1 there as well.
    EXPECT_EQ(run.state().player.playerGold, c.fires ? 1 : 0);
  }
}

TEST(MapEvents, OnlyEnterFiresThem) {
  // The extended key starts with a zero byte, so its length has to be given; built from the bare
  // literal it would be an empty string and repeat the case after it.
  for (const std::string& key : {std::string(" "), std::string("x"), std::string("\0H", 2), std::string(),
                                std::string("\x1b")}) {
    FixtureGame game;
    writeEventMap(game, {event(StartX, StartY, 1, 1, 5)});
    VekRun run = fire(game, "", {}, key);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state().player.playerGold, 0);
  }
}

TEST(MapEvents, EventsInReachFireInIndexOrderEachWithItsOwnWindowAndWait) {
  FixtureGame game;
  // From the start cell (3, 4) the second event is on the cell and the fourth one step diagonally
  // away, while the first and third are out of reach. The amounts use different decimal places, so
  // a total of 1010 tells exactly which events fired.
  writeEventMap(game, {event(1, 1, 1, 1, 1), event(StartX, StartY, 4, 1, 10),
                       event(StartX + 3, StartY, 1, 1, 100), event(StartX + 1, StartY - 1, 5, 1, 1000)});
  // The x must not close the first window. If it did, the following Enter would close the second
  // one before its snapshot.
  VekRun run = fire(game, "snap one\nkey x\nkey enter\nsnap two\nkey enter\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.state().player.playerGold, 1010);
  EXPECT_EQ(run.snapText("one")[20], "Fourth text");
  // The second window opens after the Enter that closed the first, and starts empty.
  EXPECT_EQ(run.snapText("two")[20], "Fifth text");
  EXPECT_EQ(run.snapText("two")[21], "");
  expectMapBack(run);
}

TEST(MapEvents, TheQuestionAnswersEnterWithTheFirstTextAndEscWithTheSecond) {
  struct Case {
    const char* key;
    const char* answer;
  };
  for (const Case& c : {Case{"enter", "Yes answer"}, Case{"esc", "No answer"}}) {
    SCOPED_TRACE(c.key);
    FixtureGame game;
    // For a question the two parameters are message numbers: text 2 answers Enter and text 3
    // answers Esc.
    writeEventMap(game, {event(StartX, StartY, 1, 3, 2, 3)});
    // The question passes over x and space and waits for one of its two keys. The answer then
    // needs an Enter of its own to close the window.
    VekRun run = fire(game, std::string("snap asked\nkey x\nkey space\nkey ") + c.key +
                                "\nsnap answered\nkey enter\n");
    EXPECT_EQ(run.status, 0);
    const auto asked = run.snapText("asked");
    EXPECT_EQ(asked[20], "Hello there");
    EXPECT_EQ(asked[21], "Press Enter For Yes. Esc for No.");
    EXPECT_EQ(asked[22], "");
    const auto answered = run.snapText("answered");
    // The answer is written under the question in the same window, which is not cleared in
    // between.
    EXPECT_EQ(answered[22], c.answer);
    EXPECT_EQ(answered[23], "");
    expectMapBack(run);
  }
}

TEST(MapEvents, ALongMessageWrapsAndScrollsInsideTheWindow) {
  std::string text;
  // i / 40 runs from 0 to 4, so each screen row of 40 columns gets its own letter and a scrolled
  // row can be recognised.
  for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i / 40);  // five rows: A..E
  FixtureGame game;
  writeEventMap(game, {event(StartX, StartY, 1, 0)}, {text});
  VekRun run = fire(game, "snap window\nkey enter\n");
  const auto rows = run.snapText("window");
  // The fifth row and the line end each scrolled the window once; the map above stays.
  EXPECT_EQ(rows[20], std::string(40, 'C'));
  EXPECT_EQ(rows[21], std::string(40, 'D'));
  EXPECT_EQ(rows[22], std::string(40, 'E'));
  EXPECT_EQ(rows[23], "");
  // Scrolling is confined to the window's four rows, 20 to 23: rows A and B are gone and have not
  // moved up into row 19.
  EXPECT_EQ(rows[19], "");
  EXPECT_TRUE(testing::sameColor(run.snapPicture("window").at(100, 159), pc::standardColor(1)));
  expectMapBack(run);
}

TEST(MapEvents, MessageZeroIsAnEmptyWindow) {
  FixtureGame game;
  // Message number 0 is accepted and has no text, and the event still has its effect, waits and
  // blacks out the window area.
  writeEventMap(game, {event(StartX, StartY, 0, 1, 7)});
  VekRun run = fire(game, "snap window\nkey enter\n");
  EXPECT_EQ(run.state().player.playerGold, 7);
  const auto rows = run.snapText("window");
  for (int r = 20; r < 24; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], "");
  const testing::Picture shown = run.snapPicture("window");
  EXPECT_TRUE(testing::sameColor(shown.at(100, 170), pc::standardColor(0)));
}

TEST(MapEvents, AnItemAlreadyAtSixStaysAtSixButStillShowsItsMessageAndWaits) {
  FixtureGame game;
  writeEventMap(game, {event(StartX, StartY, 4, 4, 5)});
  // Six is the most of one item that an event can bring the player to. The full stock skips
  // neither the message nor the Enter.
  VekRun run = fire(game, "snap window\nkey enter\n", [](Engine& vek) { vek.state.player.itemCount(5) = 6; });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.state().player.itemCount(5), 6);
  EXPECT_EQ(run.snapText("window")[20], "Fourth text");
}

TEST(MapEvents, GearNumberZeroEquipsTheEmptyElement) {
  FixtureGame game;
  writeEventMap(game, {event(StartX, StartY, 1, 5, 1, 0)});
  VekRun run = fire(game, "key enter\n", [](Engine& vek) {
    // A sword is equipped beforehand, so that the blank gear found afterwards must come from the
    // event.
    vek.state.player.equippedWeapon = formats::GearRow{"Sword 2     ", 2};
  });
  // Gear number 0 is a valid element with a blank name of 12 spaces and power 0, so an event can
  // take a weapon away.
  EXPECT_EQ(run.state().player.equippedWeapon, (formats::GearRow{std::string(12, ' '), 0}));
}

TEST(MapEvents, GoldAbove999IsCutAtTheNextPassAndEveryEnterAddsAgain) {
  FixtureGame game;
  writeEventMap(game, {event(StartX, StartY, 1, 1, 500)});
  int16_t afterEvent = 0;
  VekRun run = game.runInPlace(
      "drivers none\nkey enter\n",
      [&afterEvent](Engine& vek) {
        vek.state.currentKey = "\r";
        checkMapEvents(vek);
        // The gold is read between the two calls because the limit belongs to updateDerivedStats:
        // the event leaves 900 + 500 = 1400, and the next call cuts it to 999.
        afterEvent = vek.state.player.playerGold;
        updateDerivedStats(vek);
      },
      [](Engine& vek) {
        testing::startPlay(vek);
        vek.state.player.playerGold = 900;
      });
  EXPECT_EQ(afterEvent, 1400);
  EXPECT_EQ(run.state().player.playerGold, 999);

  // Through the main loop: Enter beside the event, its Enter, and again.
  writeEventMap(game, {event(StartX + 1, StartY + 1, 1, 1, 300)});
  // The first Enter fires the event and the second closes its window; the third and fourth repeat
  // this, so the gold is 2 * 300. The new run reads the map just written and starts without the
  // 900 gold set above.
  VekRun played = game.runInPlace("drivers none\nkey enter\nkey enter\nkey enter\nkey enter\n",
                                  testing::playPasses, testing::startPlay);
  // A run through playPasses ends with status 124 here, unlike the single calls above, which
  // return and give 0.
  EXPECT_EQ(played.status, 124);
  EXPECT_EQ(played.state().player.playerGold, 600);
}

TEST(MapEvents, BadIndexesAndSumsFailWhenTheEventFires) {
  struct Case {
    const char* name;
    formats::MapEvent event;
    const char* script;
    int failure;
  };
  // Texts and gear numbers go up to 5 and items up to 6. Cases without a key fail before the
  // window's wait, so the effect is applied ahead of it. A wrong answer number fails only once its
  // answer is chosen, which is why those two cases need a key.
  const std::vector<Case> cases = {
      {"message 6", event(StartX, StartY, 6, 1, 1), "", 9},
      {"message -1", event(StartX, StartY, -1, 0), "", 9},
      {"item 7", event(StartX, StartY, 1, 4, 7), "", 9},
      {"item -1", event(StartX, StartY, 1, 4, -1), "", 9},
      {"weapon 6", event(StartX, StartY, 1, 5, 1, 6), "", 9},
      {"shield -1", event(StartX, StartY, 1, 5, 3, -1), "", 9},
      {"yes answer 6", event(StartX, StartY, 1, 3, 6, 1), "key enter\n", 9},
      {"no answer -1", event(StartX, StartY, 1, 3, 1, -1), "key esc\n", 9},
      {"gold overflow", event(StartX, StartY, 1, 1, 32767), "", 6},
      {"gold underflow", event(StartX, StartY, 1, 1, -32768), "", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureGame game;
    writeEventMap(game, {c.event});
    // engineOn leaves the call to the test, so that the failure can be caught here with its number
    // instead of ending in the engine's error screen.
    VekRun run = game.engineOn(std::string("drivers none\n") + c.script);
    Engine& vek = *run.vek;
    testing::startPlay(vek);
    // One gold piece on the right side of zero is enough to leave the 16-bit range: 1 + 32767 is
    // 32768, and -1 - 32768 is -32769. The sign does not matter to the index cases.
    vek.state.player.playerGold = c.event.eventParam1 < 0 ? -1 : 1;
    vek.state.currentKey = "\r";
    EXPECT_EQ(failureOf([&] { checkMapEvents(vek); }), c.failure);
  }
  // An item count at the top of the range cannot go up by one.
  FixtureGame game;
  writeEventMap(game, {event(StartX, StartY, 1, 4, 1)});
  VekRun run = game.engineOn("drivers none\n");
  testing::startPlay(*run.vek);
  // The increased count is worked out before the limit of six is applied; otherwise 32767 would
  // stay as it is instead of failing with 6.
  run.state().player.itemCount(1) = 32767;
  run.state().currentKey = "\r";
  EXPECT_EQ(failureOf([&] { checkMapEvents(*run.vek); }), 6);
}

// ---- hidden spots ----

TEST(EncounterSpots, EverySpotLiesOnTheMapAndEveryColumnAndRowCanHoldOne) {
  FixtureGame game;
  VekRun run = game.engineOn("");
  EngineState& s = run.state();
  // The count is set directly in the loaded state. With 800 spots over 20 columns and 12 rows, a
  // column or row left out by chance is next to impossible, so the bounds can be tested as exact
  // values.
  s.map.encounterCount = 800;
  placeEncounterSpots(*run.vek);
  // Placement resizes both arrays to run from 0 to the count. Spots start at 1, and element 0
  // stays 0, a column that is not on the map.
  ASSERT_EQ(s.encounterX.hi(), 800);
  ASSERT_EQ(s.encounterY.hi(), 800);
  EXPECT_EQ(s.encounterX(0), 0);
  std::set<int> columns, rows;
  std::vector<std::pair<int, int>> first;
  for (int i = 1; i <= 800; ++i) {
    columns.insert(s.encounterX(i));
    rows.insert(s.encounterY(i));
    first.emplace_back(s.encounterX(i), s.encounterY(i));
  }
  EXPECT_EQ(*columns.begin(), 1);
  EXPECT_EQ(*columns.rbegin(), 20);
  EXPECT_EQ(columns.size(), 20u);
  EXPECT_EQ(*rows.begin(), 1);
  EXPECT_EQ(*rows.rbegin(), 12);
  EXPECT_EQ(rows.size(), 12u);
  // Placed anew, the spots move.
  placeEncounterSpots(*run.vek);
  int moved = 0;
  for (int i = 1; i <= 800; ++i)
    moved += first[static_cast<size_t>(i) - 1] != std::make_pair(int(s.encounterX(i)), int(s.encounterY(i)));
  // A spot returns to its old cell once in 240 times, so about 797 of the 800 should move. The
  // bound of 700 leaves ample room for chance.
  EXPECT_GT(moved, 700);
}

TEST(EncounterSpots, NoSpotsDrawNothingAndANegativeCountFails) {
  FixtureGame game;
  VekRun run = game.engineOn("");
  EngineState& s = run.state();
  // The array starts with five spots, so an upper bound of 0 afterwards shows that placement
  // shrank it rather than returned early.
  s.encounterX.resize(0, 5);
  s.map.encounterCount = 0;
  run.vek->machine.random().seed(1234.5);
  placeEncounterSpots(*run.vek);
  EXPECT_EQ(s.encounterX.hi(), 0);
  EXPECT_EQ(s.encounterY.hi(), 0);
  pc::Random untouched;
  untouched.seed(1234.5);
  // Two generators with the same seed give the same next number only if neither has drawn in
  // between, so this shows that placing no spots leaves the random sequence alone.
  EXPECT_EQ(run.vek->machine.random().next(), untouched.next());

  s.map.encounterCount = -1;
  EXPECT_EQ(failureOf([&] { placeEncounterSpots(*run.vek); }), 9);
}

// ---- battles started from the spots ----

// A map on which every monster kind may appear and each falls at the first blow.
void writeBattleMap(FixtureGame& game, int spots) {
  formats::MapData map = testing::fixtureMap("town.mid");
  map.encounterCount = static_cast<int16_t>(spots);
  for (int k = 1; k <= 10; ++k) map.mapMonsters(k) = 1;
  // This event lies one column right of the start cell. It stays silent when checkEncounter is run
  // alone and serves the last test, where the whole map step runs.
  map.mapEvents(1) = event(StartX + 1, StartY, 1, 1, 50);
  map.eventTexts(1) = "Found a purse";
  game.write("start.map", formats::mapFileBytes(map));
  for (int k = 1; k <= 10; ++k) {
    // With one hit point and neither defence nor agility, a monster falls to the first blow
    // whatever kind is drawn, so the script knows how many Enters a battle takes.
    game.answers.monsters(k).monsterHp = 1;
    game.answers.monsters(k).monsterDefense = 0;
    game.answers.monsters(k).monsterAgility = 0;
  }
  // The next level is put far out of reach, so that one or two victories do not bring the player
  // there.
  game.answers.levelExpToNext(1) = 1000;
  // The monsters live in the game data rather than in the map, so both files must be written
  // before the run starts.
  game.writeGameData();
}

// The three Enters of a battle won at the first blow: the command, the hit, the victory.
const char* const QuickVictory = "key enter\nkey enter\nkey enter\n";

// The spots that the next battle places, drawn from a generator in the state of `seed`, when
// the battle draws nothing before them.
std::vector<std::pair<int, int>> spotsDrawnAfter(double seed, int spots) {
  pc::Random draw;
  draw.seed(seed);
  std::vector<std::pair<int, int>> placed;
  for (int i = 0; i < spots; ++i) {
    // A draw from 0 up to but not including 1 becomes a column from 1 to 20 or a row from 1 to 12:
    // 0.5 gives column 11 and row 7. Column and row are drawn in separate statements because C++
    // does not fix the order of calls within one argument list, and a swap would predict other
    // cells.
    const int x = static_cast<int>(20 * static_cast<double>(draw.next())) + 1;
    const int y = static_cast<int>(12 * static_cast<double>(draw.next())) + 1;
    placed.emplace_back(x, y);
  }
  return placed;
}

// A seed whose battle moves spot `moved` (1-based) onto the start cell and no other spot there.
double seedPlacingOnStart(int spots, int moved) {
  // The search tries whole numbers from 1 upwards and has no upper limit, so it needs a spot count
  // for which a fitting seed exists. With one to three spots and 240 cells, one turns up after a
  // modest number of tries.
  for (int seed = 1;; ++seed) {
    const auto placed = spotsDrawnAfter(seed, spots);
    bool fits = true;
    // Each spot must be on the start cell exactly when it is the wanted one. A `moved` of 0
    // matches no spot, so it asks for a seed that leaves the cell free.
    for (int i = 1; i <= spots; ++i)
      fits = fits && ((placed[static_cast<size_t>(i) - 1] == std::make_pair(StartX, StartY)) == (i == moved));
    if (fits) return seed;
  }
}

VekRun encounter(FixtureGame& game, const std::string& script,
                 const std::function<void(Engine&)>& placeSpots) {
  return game.runInPlace("drivers none\n" + script, checkEncounter, [&](Engine& vek) {
    // Starting play enters the map and draws its spots, so the test's own spots and seed must be
    // set after it or they would be lost.
    testing::startPlay(vek);
    placeSpots(vek);
  });
}

// Battles are counted by the openings of their song, one for each battle.
int battlesIn(const VekRun& run) { return static_cast<int>(run.tracedWith("song open battle.mid").size()); }

TEST(Encounters, ASpotOnThePlayersCellStartsABattleAndTheMapComesBack) {
  FixtureGame game;
  writeBattleMap(game, 3);
  VekRun run = encounter(game, QuickVictory, [](Engine& vek) {
    EngineState& s = vek.state;
    s.encounterX(1) = 9, s.encounterY(1) = 9;
    s.encounterX(2) = StartX, s.encounterY(2) = StartY;
    s.encounterX(3) = 9, s.encounterY(3) = 9;
    // Seed with `moved` 0: the battle places the spots anew while the check is still under way,
    // and a spot landing on the start cell could start a second battle.
    vek.machine.random().seed(seedPlacingOnStart(3, 0));
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(battlesIn(run), 1);
  EXPECT_EQ(run.state().player.playerGold, 1);
  // The battle leaves the Enter of its last command for the rest of the map step.
  EXPECT_EQ(run.state().currentKey, "\r");
  expectMapBack(run);
  // Cells are 16 pixels wide and count from 1, so this is the middle of the player's cell (3, 4),
  // pixel (40, 56).
  EXPECT_EQ(run.display().point(16 * (StartX - 1) + 8, 16 * (StartY - 1) + 8), 14);  // the sprite
}

// A spot on a warp cell: the battle is fought on the map the player stepped on, and the warp
// follows in the same pass.
TEST(Encounters, ASpotOnAWarpCellFightsOnTheOldMapAndThenWarps) {
  FixtureGame game;
  formats::MapData map = testing::fixtureMap("town.mid");
  map.encounterCount = 1;
  for (int k = 1; k <= 10; ++k) map.mapMonsters(k) = 1;
  // The warp lies one cell below the start and leads to (7, 7) on second.map.
  map.warpPoints(1) = formats::WarpPoint{"second.map", StartX, StartY + 1, 7, 7};
  game.write("start.map", formats::mapFileBytes(map));
  for (int k = 1; k <= 10; ++k) {
    game.answers.monsters(k).monsterHp = 1;
    game.answers.monsters(k).monsterDefense = 0;
    game.answers.monsters(k).monsterAgility = 0;
  }
  game.writeGameData();
  VekRun run = game.runInPlace(
      std::string("drivers both\n") + QuickVictory,
      [](Engine& vek) {
        // The step down takes the player from (3, 4) to (3, 5), where both the spot and the warp
        // are waiting. runMapStep is used in place of checkEncounter because the move and the warp
        // belong to the test.
        vek.state.currentKey = keys::Down;
        runMapStep(vek);
      },
      [](Engine& vek) {
        testing::startPlay(vek);
        vek.state.encounterX(1) = StartX;
        vek.state.encounterY(1) = StartY + 1;
      });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(battlesIn(run), 1);
  EXPECT_EQ(run.state().player.playerGold, 1);
  EXPECT_EQ(pc::trimRight(run.state().curMap), "second.map");
  EXPECT_EQ(pc::trimRight(run.state().prevMap), "start.map");
  EXPECT_EQ(run.state().player.playerX, 7);
  EXPECT_EQ(run.state().player.playerY, 7);
  // The battle's song, then the old map's song back, then the new map's.
  const auto songs = run.tracedWith("song open ");
  const auto at = [&](const std::string& name) {
    // std::find gives the first match, or the size of the list when there is none. The two
    // assertions below must therefore stop the test before these positions are used as a range.
    return std::find(songs.begin(), songs.end(), "song open " + name) - songs.begin();
  };
  ASSERT_LT(at("battle.mid"), static_cast<long>(songs.size()));
  ASSERT_LT(at("cave.mid"), static_cast<long>(songs.size()));
  EXPECT_LT(at("battle.mid"), at("cave.mid"));
  // The old map's song was also opened when play began, so its first position would prove nothing.
  // One opening between the battle's song and the new map's shows that the battle returned to the
  // old map before the warp.
  EXPECT_EQ(std::count(songs.begin() + at("battle.mid"), songs.begin() + at("cave.mid"),
                       "song open town.mid"),
            1);
}

TEST(Encounters, NoSpotOnTheCellOrNoSpotsAtAllStartNoBattle) {
  for (int spots : {0, 2}) {
    FixtureGame game;
    writeBattleMap(game, spots);
    VekRun run = encounter(game, "", [spots](Engine& vek) {
      // The spots lie one column beside the player. Unlike an event, a spot has no reach beyond
      // its own cell.
      for (int i = 1; i <= spots; ++i) vek.state.encounterX(i) = StartX + 1, vek.state.encounterY(i) = StartY;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(battlesIn(run), 0);
  }
}

TEST(Encounters, SpotsAfterTheBattlesOneAreComparedAtTheirNewCells) {
  // Spot 1 starts the battle; its placement puts spot 3 on the player's cell: a second battle
  // follows in the same pass.
  {
    FixtureGame game;
    writeBattleMap(game, 3);
    const double seed = seedPlacingOnStart(3, 3);
    // Two battles need two sets of Enters. The second battle draws new spots as well, but spot 3
    // is the last to be compared, so no third battle can follow in this pass.
    VekRun run = encounter(game, std::string(QuickVictory) + QuickVictory, [seed](Engine& vek) {
      EngineState& s = vek.state;
      for (int i = 1; i <= 3; ++i) s.encounterX(i) = 10, s.encounterY(i) = 10;
      s.encounterX(1) = StartX, s.encounterY(1) = StartY;
      vek.machine.random().seed(seed);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(battlesIn(run), 2);
    // Each victory brings one gold piece, so the total confirms that both battles were won.
    EXPECT_EQ(run.state().player.playerGold, 2);
  }
  // Spot 3 starts it and spot 1 lands on the cell: spot 1 is not looked at again in this pass.
  {
    FixtureGame game;
    writeBattleMap(game, 3);
    const double seed = seedPlacingOnStart(3, 1);
    VekRun run = encounter(game, QuickVictory, [seed](Engine& vek) {
      EngineState& s = vek.state;
      for (int i = 1; i <= 3; ++i) s.encounterX(i) = 10, s.encounterY(i) = 10;
      s.encounterX(3) = StartX, s.encounterY(3) = StartY;
      vek.machine.random().seed(seed);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(battlesIn(run), 1);
    // The spot really does lie under the player after the battle, so the count of one battle comes
    // from the order of comparison and not from an empty cell.
    EXPECT_EQ(run.state().encounterX(1), StartX);
    EXPECT_EQ(run.state().encounterY(1), StartY);
  }
}

TEST(Encounters, AnEventInReachFiresRightAfterTheBattleInTheSameStep) {
  FixtureGame game;
  writeBattleMap(game, 1);
  // The single spot must land away from the start cell, or later passes of the main loop would
  // start further battles that the script has no keys for.
  const double seed = seedPlacingOnStart(1, 0);
  VekRun run = game.runInPlace(
      std::string("drivers none\nkey x\n") + QuickVictory + "snap event\nkey enter\n", testing::playPasses,
      [seed](Engine& vek) {
        testing::startPlay(vek);
        vek.state.encounterX(1) = StartX, vek.state.encounterY(1) = StartY;
        vek.machine.random().seed(seed);
      });
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(battlesIn(run), 1);
  EXPECT_EQ(run.snapText("event")[20], "Found a purse");
  // One gold piece from the battle and 50 from the purse; the purse was opened just once.
  EXPECT_EQ(run.state().player.playerGold, 51);
}

}  // namespace
}  // namespace engine
