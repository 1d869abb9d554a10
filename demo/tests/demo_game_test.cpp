// The demo game as the build left it in build/demo/game, read back through the suite's own
// readers: every file the engine opens is there and valid, the maps hang together so that every
// place and event can be reached, and the fights are winnable in the order the road leads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <queue>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "formats/game_data_file.h"
#include "formats/image_files.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/display.h"
#include "pc/midi_file.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using formats::MapData;

const fs::path kGame = VEK_DEMO_GAME_DIR;

std::string bytesOf(const std::string& name) {
  const fs::path path = kGame / pc::trimRight(name);
  EXPECT_TRUE(fs::exists(path)) << path;
  return testsupport::readFileBytes(path);
}

struct Cell {
  int x, y;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
  bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

// Where a player arrives on a map, and from where.
struct Arrival {
  std::string map;
  Cell cell;
  std::string from;
};

class DemoGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    formats::TextReader game(bytesOf("game.vek"));
    data_ = formats::readGameDataFile(game);
    formats::TextReader list(bytesOf("tile.lst"));
    const pc::Table<std::string> names = formats::readTileList(list);
    for (int t = 1; t <= 10; ++t) {
      tileNames_.push_back(names(t));
      formats::TextReader in(bytesOf(names(t)));
      tiles_.push_back(formats::readTileImage(in));
    }
    // Every map the game can reach, breadth first from the first map, with its distance.
    std::queue<std::string> open;
    open.push(data_.startMapFile);
    distance_[data_.startMapFile] = 0;
    arrivals_.push_back({data_.startMapFile, {data_.startX, data_.startY}, "the start"});
    while (!open.empty()) {
      const std::string name = open.front();
      open.pop();
      MapData map;
      formats::TextReader in(bytesOf(name));
      formats::readMapFile(in, map);
      maps_[name] = map;
      auto reach = [&](const std::string& target) {
        if (!distance_.count(target)) {
          distance_[target] = distance_[name] + 1;
          open.push(target);
        }
      };
      for (int d = 1; d <= 4; ++d) {
        const formats::MapExit& e = map.mapExits(d);
        if (e.exitKind != 1 && e.exitKind != 2) continue;
        const std::string target = pc::trimRight(e.exitMapFile);
        reach(target);
        for (const Cell& from : edgeCells(map, d))
          arrivals_.push_back({target,
                               e.exitKind == 2 ? Cell{e.exitDestX, e.exitDestY} : wrapped(from, d),
                               name + " exit " + std::to_string(d)});
      }
      for (int w = 1; w <= 3; ++w) {
        const formats::WarpPoint& p = map.warpPoints(w);
        if (p.warpX == 0 && p.warpY == 0) continue;
        reach(pc::trimRight(p.warpMapFile));
        arrivals_.push_back({pc::trimRight(p.warpMapFile),
                             {p.warpDestX, p.warpDestY},
                             name + " warp " + std::to_string(w)});
      }
    }
  }

  static bool walkable(const MapData& map, Cell c) {
    if (c.x < 1 || c.x > 20 || c.y < 1 || c.y > 12) return false;
    const int t = map.mapTiles(c.x - 1, c.y - 1);
    return t >= 1 && t <= 10 && !tiles_[static_cast<size_t>(t - 1)].solid;
  }

  // The walkable cells of the edge that direction d leaves by.
  static std::vector<Cell> edgeCells(const MapData& map, int d) {
    std::vector<Cell> cells;
    for (int i = 1; i <= (d <= 2 ? 20 : 12); ++i) {
      const Cell c = d == 1 ? Cell{i, 1} : d == 2 ? Cell{i, 12} : d == 3 ? Cell{1, i} : Cell{20, i};
      if (walkable(map, c)) cells.push_back(c);
    }
    return cells;
  }

  static Cell wrapped(Cell c, int d) {
    if (d == 1) return {c.x, 12};
    if (d == 2) return {c.x, 1};
    if (d == 3) return {20, c.y};
    return {1, c.y};
  }

  // The cells a player can walk to on the map from where they arrive.
  static std::set<Cell> onFoot(const std::string& name) {
    const MapData& map = maps_.at(name);
    std::set<Cell> seen;
    std::vector<Cell> todo;
    for (const Arrival& a : arrivals_)
      if (a.map == name && walkable(map, a.cell) && seen.insert(a.cell).second)
        todo.push_back(a.cell);
    while (!todo.empty()) {
      const Cell c = todo.back();
      todo.pop_back();
      for (const Cell n :
           {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}})
        if (walkable(map, n) && seen.insert(n).second) todo.push_back(n);
    }
    return seen;
  }

  static formats::GameData data_;
  static std::vector<std::string> tileNames_;
  static std::vector<formats::TileImage> tiles_;
  static std::map<std::string, MapData> maps_;
  static std::map<std::string, int> distance_;
  static std::vector<Arrival> arrivals_;
};

formats::GameData DemoGame::data_;
std::vector<std::string> DemoGame::tileNames_;
std::vector<formats::TileImage> DemoGame::tiles_;
std::map<std::string, MapData> DemoGame::maps_;
std::map<std::string, int> DemoGame::distance_;
std::vector<Arrival> DemoGame::arrivals_;

TEST_F(DemoGame, TenDistinctTilesBothSolidAndWalkable) {
  ASSERT_EQ(tiles_.size(), 10u);
  int solid = 0;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    solid += tiles_[i].solid;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(tiles_[i].pixels, tiles_[j].pixels) << tileNames_[i];
  }
  EXPECT_GE(solid, 3);
  EXPECT_LE(solid, 7);
}

TEST_F(DemoGame, TheHeroSpriteHasTransparentAndPaintedPixels) {
  formats::TextReader in(bytesOf("ego.vsp"));
  const formats::ImageGrid sprite = formats::readSpriteImage(in);
  int transparent = 0;
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x) transparent += sprite(x, y) == 0;
  EXPECT_GT(transparent, 40);
  EXPECT_LT(transparent, 200);
}

TEST_F(DemoGame, EveryMonsterHasItsOwnImageAndAppearsOnSomeMap) {
  std::vector<formats::ImageGrid> images;
  for (int k = 1; k <= 10; ++k) {
    formats::TextReader in(bytesOf(data_.monsters(k).monsterImageFile));
    images.push_back(formats::readMonsterImage(in));
    for (int j = 0; j + 1 < k; ++j) EXPECT_NE(images.back(), images[static_cast<size_t>(j)]) << k;
    bool somewhere = false;
    for (const auto& [name, map] : maps_)
      somewhere = somewhere || (map.mapMonsters(k) == 1 && map.encounterCount > 0);
    EXPECT_TRUE(somewhere) << data_.monsters(k).monsterName;
  }
}

TEST_F(DemoGame, MapsUseEveryKindOfEdgeAndAWarpThereAndBack) {
  EXPECT_GE(maps_.size(), 4u);
  std::set<int> kinds;
  for (const auto& [name, map] : maps_)
    for (int d = 1; d <= 4; ++d)
      kinds.insert(map.mapExits(d).exitKind == 1 || map.mapExits(d).exitKind == 2
                       ? map.mapExits(d).exitKind
                       : 0);
  EXPECT_EQ(kinds, std::set<int>({0, 1, 2}));

  bool thereAndBack = false;
  for (const auto& [name, map] : maps_)
    for (int w = 1; w <= 3; ++w) {
      const std::string target = pc::trimRight(map.warpPoints(w).warpMapFile);
      if (target.empty() || !maps_.count(target)) continue;
      for (int v = 1; v <= 3; ++v)
        thereAndBack =
            thereAndBack || pc::trimRight(maps_[target].warpPoints(v).warpMapFile) == name;
    }
  EXPECT_TRUE(thereAndBack);
}

TEST_F(DemoGame, EveryArrivalLandsOnAWalkableCellThatWarpsNoFurther) {
  for (const Arrival& a : arrivals_) {
    ASSERT_TRUE(maps_.count(a.map)) << a.from;
    const MapData& map = maps_.at(a.map);
    EXPECT_TRUE(walkable(map, a.cell))
        << a.from << " lands on " << a.map << " " << a.cell.x << "," << a.cell.y;
    for (int w = 1; w <= 3; ++w)
      EXPECT_FALSE(map.warpPoints(w).warpX == a.cell.x && map.warpPoints(w).warpY == a.cell.y)
          << a.from;
  }
}

TEST_F(DemoGame, EveryEventAndWarpCanBeReachedOnFoot) {
  for (const auto& [name, map] : maps_) {
    const std::set<Cell> cells = onFoot(name);
    for (int e = 1; e <= 5; ++e) {
      const formats::MapEvent& ev = map.mapEvents(e);
      if (ev == formats::MapEvent{}) {
        // A left-out event sits at 0,0, which the engine counts as beside cell 1,1.
        EXPECT_FALSE(walkable(map, {1, 1})) << name;
        continue;
      }
      bool inReach = false;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          inReach = inReach || cells.count({ev.eventX + dx, ev.eventY + dy});
      EXPECT_TRUE(inReach) << name << " event " << e;
      EXPECT_FALSE(map.eventTexts(ev.eventTextIndex).empty()) << name << " event " << e;
    }
    for (int w = 1; w <= 3; ++w) {
      if (map.warpPoints(w).warpX == 0) continue;
      EXPECT_TRUE(cells.count({map.warpPoints(w).warpX, map.warpPoints(w).warpY}))
          << name << " warp " << w;
    }
    for (int d = 1; d <= 4; ++d)
      if (map.mapExits(d).exitKind == 1 || map.mapExits(d).exitKind == 2) {
        bool leavable = false;
        for (const Cell& c : edgeCells(map, d)) leavable = leavable || cells.count(c);
        EXPECT_TRUE(leavable) << name << " exit " << d;
      }
  }
}

TEST_F(DemoGame, EventsOfEveryKindGiveWhatTheGameHolds) {
  std::set<std::pair<int, int>> seen;  // kind, and for gear its table
  for (const auto& [name, map] : maps_)
    for (int e = 1; e <= 5; ++e) {
      const formats::MapEvent& ev = map.mapEvents(e);
      seen.insert({ev.eventKind, ev.eventKind == 5 ? ev.eventParam1 : 0});
      if (ev.eventKind == 3) {
        EXPECT_FALSE(map.eventTexts(ev.eventParam1).empty()) << name;
        EXPECT_FALSE(map.eventTexts(ev.eventParam2).empty()) << name;
        EXPECT_NE(ev.eventParam1, ev.eventParam2) << name;
      }
      if (ev.eventKind == 4) {
        EXPECT_FALSE(pc::trimRight(data_.items(ev.eventParam1).itemName).empty());
      }
      if (ev.eventKind == 5) {
        const auto& table = ev.eventParam1 == 1   ? data_.weapons
                            : ev.eventParam1 == 2 ? data_.armors
                                                  : data_.shields;
        EXPECT_GT(table(ev.eventParam2).gearPower, 0) << name;
        // The message names what the player gets.
        EXPECT_NE(map.eventTexts(ev.eventTextIndex)
                      .find(pc::trimRight(table(ev.eventParam2).gearName)),
                  std::string::npos)
            << name;
      }
    }
  for (const auto& k : {std::pair{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {5, 2}, {5, 3}})
    EXPECT_TRUE(seen.count(k)) << "kind " << k.first << " " << k.second;
}

TEST_F(DemoGame, MessagesBreakBetweenWordsInTheWindow) {
  for (const auto& [name, map] : maps_)
    for (int t = 1; t <= 5; ++t) {
      const std::string& text = map.eventTexts(t);
      // The window is 40 columns wide and four rows high; the question's prompt takes a row.
      EXPECT_LE(text.size(), 120u) << name << " text " << t;
      for (size_t row = 40; row < text.size(); row += 40)
        EXPECT_TRUE(text[row - 1] == ' ' || text[row] == ' ')
            << name << " text " << t << ": " << text;
    }
}

TEST_F(DemoGame, SongsPlayAndMapsShareOne) {
  std::map<std::string, double> seconds;
  std::set<std::string> names = {"zavrin.mid", "title.mid", "options.mid", "battle.mid",
                                 "death.mid"};
  std::map<std::string, int> mapsPerSong;
  for (const auto& [name, map] : maps_) {
    names.insert(map.mapMusic);
    ++mapsPerSong[map.mapMusic];
  }
  for (const std::string& n : names) {
    const std::optional<pc::MidiFile> song = pc::parseMidiFile(bytesOf(n));
    ASSERT_TRUE(song) << n;
    seconds[n] = pc::midiSeconds(*song);
    EXPECT_GT(seconds[n], 3.0) << n;
  }
  EXPECT_LT(seconds["zavrin.mid"], 8.0);  // the start waits for it
  EXPECT_GE(mapsPerSong.size(), 3u);
  int shared = 0;
  for (const auto& [song, count] : mapsPerSong) shared += count >= 2;
  EXPECT_GE(shared, 1);
}

TEST_F(DemoGame, IntroPicturesHoldWhatTheIntroReads) {
  formats::TextReader picture(bytesOf("vekbios.vbf"));
  std::set<int> colours;
  for (int i = 0; i < 275 * 156; ++i) {
    const int v = picture.readNumericField16();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 255);
    colours.insert(v);
  }
  EXPECT_TRUE(picture.atEnd());
  EXPECT_GT(colours.size(), 20u);

  // Counted as text fields, drawn as numeric pairs: both readings must agree.
  formats::TextReader count(bytesOf("egabios.vbf"));
  int values = 0;
  while (!count.atEnd()) {
    count.readTextField();
    ++values;
  }
  EXPECT_EQ(values % 2, 0);
  EXPECT_GT(values, 100);
  formats::TextReader points(bytesOf("egabios.vbf"));
  for (int i = 0; i < values / 2; ++i) {
    const int x = points.readNumericField16(), y = points.readNumericField16();
    EXPECT_TRUE(x >= 0 && x < 320 && y >= 0 && y < 200) << x << "," << y;
  }
}

// The battle rules: a hit takes attack - defence when attack is greater; the faster side strikes
// first, and with equal agility the monster may, so the worst case is counted.
bool wins(const formats::GameData& g, int level, const formats::MonsterRow& m) {
  const int attack = g.levelStrength(level), defence = g.levelVitality(level);
  if (attack <= m.monsterDefense) return false;
  const int hits = (m.monsterHp + attack - m.monsterDefense - 1) / (attack - m.monsterDefense);
  const int strikes = m.monsterAgility >= g.levelAgility(level) ? hits : hits - 1;
  return strikes * std::max(0, m.monsterAttack - defence) < g.levelMaxHp(level);
}

int levelNeeded(const formats::GameData& g, const formats::MonsterRow& m) {
  for (int level = 1; level <= 10; ++level)
    if (wins(g, level, m)) return level;
  return 11;
}

TEST_F(DemoGame, ANewPlayerWinsTheFirstFightsAndHarderMonstersLurkFurtherAway) {
  for (int level = 2; level <= 10; ++level) {
    EXPECT_GE(data_.levelMaxHp(level), data_.levelMaxHp(level - 1));
    EXPECT_GE(data_.levelStrength(level), data_.levelStrength(level - 1));
    if (level <= 9) {
      EXPECT_GT(data_.levelExpToNext(level), data_.levelExpToNext(level - 1));
    }
  }
  // Victory gives 2 experience: the first promotion comes after a few wins.
  EXPECT_LE(data_.levelExpToNext(1), 6);

  const MapData& first = maps_.at(data_.startMapFile);
  ASSERT_GT(first.encounterCount, 0);
  std::map<int, int> hardest;  // distance -> the level its hardest monster needs
  for (const auto& [name, map] : maps_)
    for (int k = 1; k <= 10; ++k)
      if (map.mapMonsters(k) == 1) {
        const int need = levelNeeded(data_, data_.monsters(k));
        EXPECT_LE(need, 10) << data_.monsters(k).monsterName;
        if (name == data_.startMapFile) {
          EXPECT_EQ(need, 1) << data_.monsters(k).monsterName;
        }
        hardest[distance_.at(name)] = std::max(hardest[distance_.at(name)], need);
      }
  for (auto it = std::next(hardest.begin()); it != hardest.end(); ++it)
    EXPECT_GT(it->second, std::prev(it)->second) << "distance " << it->first;
}

TEST_F(DemoGame, TheNewGameStartsOnAWalkableCellOfTheFirstMap) {
  EXPECT_EQ(data_.gameTitle, "The Ember Crown");
  EXPECT_TRUE(walkable(maps_.at(data_.startMapFile), {data_.startX, data_.startY}));
}

// The hero the way through the game makes before a map: the level that the game's words ask for
// on the maps before it ("level N" in a message), and the best piece of each kind of gear that
// their events hand out. The road's order is the maps' distance from the start.
struct Hero {
  int level = 1;
  int gear[4] = {0, 0, 0, 0};  // power by kind: 1 weapon, 2 armour, 3 shield
};

// The battle rules, with the hero striking second in every round and starting at full health:
// each round the monster hits first, for its attack above the hero's defence, then the hero for
// his attack above the monster's defence; he must outlast the rounds he needs.
bool beatsStrikingSecond(const formats::GameData& g, const Hero& h, const formats::MonsterRow& m) {
  const int attack = g.levelStrength(h.level) + h.gear[1];
  const int defence = g.levelVitality(h.level) + h.gear[2] + h.gear[3];
  if (attack <= m.monsterDefense) return false;
  const int rounds = (m.monsterHp + attack - m.monsterDefense - 1) / (attack - m.monsterDefense);
  return rounds * std::max(0, m.monsterAttack - defence) < g.levelMaxHp(h.level);
}

TEST_F(DemoGame, TheWayThroughTheGameMakesAHeroWhoBeatsEveryMonsterStrikingSecond) {
  const std::regex advice("level ([0-9]+)");
  for (const auto& [name, map] : maps_) {
    const int distance = distance_.at(name);
    Hero hero;
    bool healing = false;
    for (const auto& [before, earlier] : maps_) {
      if (distance_.at(before) > distance) continue;
      for (int e = 1; e <= 5; ++e) {
        const formats::MapEvent& ev = earlier.mapEvents(e);
        // Full health comes from a healer or from healing items, on this map or before it.
        healing = healing || ev.eventKind == 2 ||
                  (ev.eventKind == 4 && data_.items(ev.eventParam1).itemEffect == 1);
      }
      if (distance_.at(before) == distance) continue;
      for (int t = 1; t <= 5; ++t) {
        const std::string& text = earlier.eventTexts(t);
        for (std::sregex_iterator m(text.begin(), text.end(), advice), end; m != end; ++m)
          hero.level = std::max(hero.level, std::stoi((*m)[1]));
      }
      for (int e = 1; e <= 5; ++e) {
        const formats::MapEvent& ev = earlier.mapEvents(e);
        if (ev.eventKind != 5 || ev.eventParam1 < 1 || ev.eventParam1 > 3) continue;
        const auto& table = ev.eventParam1 == 1 ? data_.weapons : ev.eventParam1 == 2 ? data_.armors : data_.shields;
        hero.gear[ev.eventParam1] = std::max<int>(hero.gear[ev.eventParam1], table(ev.eventParam2).gearPower);
      }
    }
    ASSERT_LE(hero.level, 10) << name;
    EXPECT_TRUE(healing) << name;
    for (int k = 1; k <= 10; ++k) {
      if (map.mapMonsters(k) != 1 || map.encounterCount <= 0) continue;
      EXPECT_TRUE(beatsStrikingSecond(data_, hero, data_.monsters(k)))
          << data_.monsters(k).monsterName << " on " << name << " against level " << hero.level
          << " with gear " << hero.gear[1] << "/" << hero.gear[2] << "/" << hero.gear[3];
    }
  }
  // The level asked for can be earned: the first map's monsters fall to the hero as he starts.
  const MapData& first = maps_.at(data_.startMapFile);
  for (int k = 1; k <= 10; ++k)
    if (first.mapMonsters(k) == 1) {
      EXPECT_TRUE(beatsStrikingSecond(data_, Hero{}, data_.monsters(k))) << data_.monsters(k).monsterName;
    }
}

// The rows that a text takes in the 40-column window, as the display breaks it.
std::vector<std::string> windowRows(const std::string& text) {
  std::vector<std::string> rows;
  for (size_t at = 0; at < std::max<size_t>(text.size(), 1); at += 40)
    rows.push_back(pc::trimRight(text.substr(at, 40)));
  return rows;
}

// Whether the rows stand one below the other in the message window (rows 21 to 24) just now.
bool showing(const pc::Display& d, const std::vector<std::string>& rows) {
  for (int top = 21; top + static_cast<int>(rows.size()) - 1 <= 24; ++top) {
    bool all = true;
    for (size_t i = 0; i < rows.size(); ++i)
      all = all && pc::trimRight(d.rowText(top + static_cast<int>(i))) == rows[i];
    if (all) return true;
  }
  return false;
}

// Each message printed into the four-row window as the engine prints it: when the game then
// waits for a key, every row printed since the last wait must still be on the screen.
TEST_F(DemoGame, EveryMessageFitsTheWindowUntilItIsRead) {
  for (const auto& [name, map] : maps_)
    for (int e = 1; e <= 5; ++e) {
      const formats::MapEvent& ev = map.mapEvents(e);
      if (ev == formats::MapEvent{}) continue;
      SCOPED_TRACE(name + " event " + std::to_string(e));
      pc::Display d;
      d.setMode(pc::VideoMode::Ega16);
      d.setTextWindow(21, 24);
      for (int row = 21; row <= 24; ++row) d.printLine(std::string(40, ' '));
      d.locate(21, 1);
      const std::string& message = map.eventTexts(ev.eventTextIndex);
      d.printLine(message);
      std::vector<std::string> shown = windowRows(message);
      if (ev.eventKind == 3) {
        const std::string prompt = "Press Enter For Yes. Esc for No.";
        d.printLine(prompt);
        shown.push_back(prompt);
        EXPECT_TRUE(showing(d, shown)) << message;
        for (const int answer : {ev.eventParam1, ev.eventParam2}) {
          pc::Display after = d;
          after.printLine(map.eventTexts(answer));
          EXPECT_TRUE(showing(after, windowRows(map.eventTexts(answer)))) << map.eventTexts(answer);
        }
      } else {
        EXPECT_TRUE(showing(d, shown)) << message;
      }
    }
}

}  // namespace

