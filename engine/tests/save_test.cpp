// Saved games: every field written and read back exactly, the checks against the running game,
// the failures that change nothing, and the save and load dialogs from the map and the options
// menu.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/fixture_game.h"
#include "formats/save_file.h"
#include "formats/text_rules.h"
#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testing::FixtureGame;
using testing::VekRun;
using testsupport::failureOf;


// A player at the edges of what a save holds: negative numbers, the ends of the 16-bit range,
// names with blanks at both ends.
void oddPlayer(EngineState& s) {
  PlayerState& p = s.player;
  s.prevMap = "second.map";
  s.curMap = "start.map";
  p.playerX = 7;
  p.playerY = 9;
  p.playerLevel = 4;
  p.playerHp = -12;
  p.equippedWeapon = {"Big Sword   ", -3};
  p.equippedShield = {" Buckler    ", 32767};
  p.equippedArmor = {"Mail        ", -32768};
  p.playerName = "Al Bo       ";
  p.playerExperience = -32768;
  p.playerGold = 999;
  const int counts[] = {0, 0, -1, 6, 32767, -32768, 3};
  for (int i = 1; i <= 6; ++i) p.itemCount(i) = static_cast<int16_t>(counts[i]);
}

// The same player within what play itself can carry (the derived sums must fit 16 bits).
void playablePlayer(EngineState& s) {
  oddPlayer(s);
  s.player.equippedShield.gearPower = 2;
  s.player.equippedArmor.gearPower = -1;
  s.player.playerExperience = -5;
}

// Every value a save restores, in one comparable text.
std::string saved(const EngineState& s) {
  const PlayerState& p = s.player;
  std::string text = s.prevMap + "|" + s.curMap;
  for (int v : {int(p.playerX), int(p.playerY), int(p.playerLevel), int(p.playerHp),
                int(p.equippedWeapon.gearPower), int(p.equippedShield.gearPower),
                int(p.equippedArmor.gearPower), int(p.playerExperience), int(p.playerGold)})
    text += "|" + std::to_string(v);
  text += "|" + p.equippedWeapon.gearName + "|" + p.equippedShield.gearName + "|" +
          p.equippedArmor.gearName + "|" + p.playerName;
  for (int i = 1; i <= 6; ++i) text += "|" + std::to_string(p.itemCount(i));
  return text;
}

// A fresh engine on the map, with the game's data: what readSaveFile checks against.
VekRun engineOnMap(const FixtureGame& game, const std::string& script = "") {
  VekRun run = game.engineOn("drivers none\n" + script);
  testing::startPlay(*run.vek);
  return run;
}

TEST(SaveFile, WritingThenReadingRestoresEveryFieldExactly) {
  FixtureGame game;
  VekRun writer = engineOnMap(game);
  oddPlayer(writer.state());
  writeSaveFile(*writer.vek, "round.vsv");

  VekRun reader = engineOnMap(game);
  const PlayerState before = reader.state().player;
  readSaveFile(*reader.vek, "round.vsv");
  EXPECT_EQ(saved(reader.state()), saved(writer.state()));
  // What the game derives from the level and the gear is not in the save.
  const PlayerState& after = reader.state().player;
  EXPECT_EQ(after.playerMaxHp, before.playerMaxHp);
  EXPECT_EQ(after.playerAttack, before.playerAttack);
  EXPECT_EQ(after.playerDefense, before.playerDefense);
  EXPECT_EQ(after.playerAgility, before.playerAgility);

  // The same 27 fields spread over the lines differently load the same.
  std::string joined = game.read("round.vsv");
  joined.replace(joined.find("\r\n"), 2, ",");  // lines 1 and 2 joined
  joined.replace(joined.find(','), 1, "\r\n");  // the magic alone on a line
  game.write("joined.vsv", joined);
  VekRun again = engineOnMap(game);
  readSaveFile(*again.vek, "joined.vsv");
  EXPECT_EQ(saved(again.state()), saved(writer.state()));
}

// A save file's 27 fields, field `replaced` (1-based) given as `with`.
std::string saveBytes(const formats::GameIdentity& game, int replaced = 0, const std::string& with = "") {
  formats::SaveRecord record;
  record.curMap = "start.map";
  record.playerX = 2;
  record.playerY = 2;
  record.playerLevel = 1;
  record.playerName = "Other";
  std::string bytes = formats::saveFileBytes(game, record);
  if (replaced == 0) return bytes;
  // Re-quote the fields one by one with the replacement.
  formats::TextReader in(bytes);
  std::vector<std::string> fields;
  for (int i = 1; i <= formats::SaveFieldCount; ++i) fields.push_back(in.readTextField());
  fields[static_cast<size_t>(replaced) - 1] = with;
  return formats::quotedRecord(fields);
}

TEST(SaveFile, ASaveOfAnotherGameOrNoSaveAtAllFailsWith90AndChangesNothing) {
  FixtureGame game;
  VekRun run = engineOnMap(game);
  const formats::GameIdentity own = formats::gameIdentity(run.state().game);
  struct Case {
    const char* name;
    std::string bytes;
  };
  formats::GameIdentity title = own, author = own, version = own, year = own;
  title.gameTitle += " II";
  author.gameAuthor = "Someone Else";
  version.gameVersion = "1.1";
  year.gameYear = "2025";
  const std::vector<Case> cases = {
      {"title", saveBytes(title)},
      {"author", saveBytes(author)},
      {"version", saveBytes(version)},
      {"year", saveBytes(year)},
      {"magic", saveBytes(own, 1, "VEKSAVE2")},
      {"magic's case", saveBytes(own, 1, "VekSave")},
      {"marker", saveBytes(own, 2, "\x01\x01")},
  };
  playablePlayer(run.state());
  const std::string before = saved(run.state());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.write("other.vsv", c.bytes);
    EXPECT_EQ(failureOf([&] { readSaveFile(*run.vek, "other.vsv"); }), 90);
    EXPECT_EQ(saved(run.state()), before);
  }
  // The same identity loads, whoever wrote it.
  game.write("other.vsv", saveBytes(own));
  readSaveFile(*run.vek, "other.vsv");
  EXPECT_EQ(run.state().player.playerName, "Other       ");
}

TEST(SaveFile, FailuresOfTheFileItselfChangeNothing) {
  FixtureGame game;
  VekRun run = engineOnMap(game);
  const formats::GameIdentity own = formats::gameIdentity(run.state().game);
  createMarker(*run.vek);
  std::string short20;
  {
    formats::TextReader in(saveBytes(own));
    std::vector<std::string> fields;
    for (int i = 1; i <= 20; ++i) fields.push_back(in.readTextField());
    short20 = formats::quotedRecord(fields);
  }
  game.write("short.vsv", short20);
  game.write("huge.vsv", saveBytes(own, 21, formats::encodeFieldText("40000")));
  struct Case {
    const char* file;
    int failure;
  };
  playablePlayer(run.state());
  const std::string before = saved(run.state());
  for (const Case& c : {Case{"temp.vsv", 62}, Case{"missing.vsv", 53}, Case{"short.vsv", 62},
                        Case{"huge.vsv", 6}}) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(failureOf([&] { readSaveFile(*run.vek, c.file); }), c.failure);
    EXPECT_EQ(saved(run.state()), before);
  }
}

// Lowers the largest file this process may write, as a full disk would stop a write half way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit old_{};
};

std::vector<std::string> directoryNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFile, ASaveThatFailsLeavesTheEarlierSaveWhole) {
  FixtureGame game;
  VekRun run = engineOnMap(game);
  writeSaveFile(*run.vek, "keep.vsv");
  const std::string earlier = game.read("keep.vsv");
  const auto namesBefore = directoryNames(game.gameDir);
  oddPlayer(run.state());

  // A name the codec cannot encode is refused before the file is touched.
  run.state().player.playerName = "Zo\xC3\xAB        ";
  EXPECT_EQ(failureOf([&] { writeSaveFile(*run.vek, "keep.vsv"); }), 5);
  EXPECT_EQ(game.read("keep.vsv"), earlier);

  // The disk fills up half way through the new file.
  run.state().player.playerName = "Zoe         ";
  int full = 0;
  {
    FileSizeLimit limit(64);
    full = failureOf([&] { writeSaveFile(*run.vek, "keep.vsv"); });
  }
  EXPECT_NE(full, 0);
  EXPECT_EQ(game.read("keep.vsv"), earlier);
  EXPECT_EQ(directoryNames(game.gameDir), namesBefore);  // no half-written file is left

  // A name that is a directory.
  std::filesystem::create_directory(game.gameDir / "saves.vsv");
  EXPECT_NE(failureOf([&] { writeSaveFile(*run.vek, "saves.vsv"); }), 0);
  EXPECT_TRUE(std::filesystem::is_directory(game.gameDir / "saves.vsv"));

  // With room again the save goes through and replaces the earlier one without a question.
  writeSaveFile(*run.vek, "keep.vsv");
  VekRun reader = engineOnMap(game);
  readSaveFile(*reader.vek, "keep.vsv");
  EXPECT_EQ(saved(reader.state()), saved(run.state()));
}

// ---- the dialogs ----

// The row (1-based) of a snapshot that ends the listing, or 0.
int freeBytesRow(const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (testsupport::hasShape(rows[i], " + Bytes free")) return static_cast<int>(i) + 1;
  return 0;
}

bool listed(const std::vector<std::string>& rows, const std::string& name) {
  const int end = freeBytesRow(rows);
  for (int r = 3; r < end; ++r)
    if (rows[static_cast<size_t>(r) - 1].find(name) != std::string::npos) return true;
  return false;
}

void startPlayWithMarker(Engine& vek) {
  testing::startPlay(vek);
  createMarker(vek);
}

// The save or load dialog on the map of a playable player, past its listing, with the answers
// of `script`; `before` is the player as it was.
VekRun runDialog(const FixtureGame& game, bool save, const std::string& script, std::string& before) {
  return game.runInPlace(
      "drivers none\nkey enter\n" + script,
      [save, &before](Engine& vek) {
        playablePlayer(vek.state);
        before = saved(vek.state);
        if (save)
          saveGameDialog(vek);
        else
          loadGameDialog(vek);
      },
      startPlayWithMarker);
}

TEST(SaveDialogs, SaveOnTheMapAndLoadAgainWithTheNextMapStep) {
  FixtureGame game;
  std::string savedState;
  VekRun run = game.runInPlace(
      "drivers none\n"
      // F5: the listing, the questions, the name (no extension), the confirmation.
      "key f5\nsnap listing\nkey x\nkey enter\nsnap asked\nline game1\nsnap saved\nkey enter\n"
      // A step away, then F7 with the same name, which the listing does not show.
      "key right\nkey f7\nsnap loadListing\nkey enter\nsnap loadAsked\nline game1\nsnap loaded\nkey enter\n"
      "key x\n",
      [&savedState](Engine& vek) {
        playablePlayer(vek.state);
        savedState = saved(vek.state);
        testing::playPasses(vek);
      },
      startPlayWithMarker);
  EXPECT_EQ(run.status, 124);
  ASSERT_TRUE(game.exists("game1"));

  const auto listing = run.snapText("listing");
  EXPECT_EQ(listing[0], "Previous saved games...");
  const int end = freeBytesRow(listing);
  ASSERT_GT(end, 2);
  EXPECT_TRUE(listed(listing, "temp"));
  EXPECT_EQ(listing[static_cast<size_t>(end)], "");  // the questions wait for Enter
  const auto asked = run.snapText("asked");
  const std::vector<std::string> questions = {
      "Please type in a file name for your", "save game. It cannot have more than",
      "eight characters. If a file already", "exist it will be overwritten.",
      "Warning: Don't choose temp.vsv.",     "It is a temporary file that is",
      "deleted after gameplay.",             "Press Enter without typing",
      "anything to cancel."};
  for (size_t i = 0; i < questions.size(); ++i) EXPECT_EQ(asked[static_cast<size_t>(end) + i], questions[i]);
  const auto savedRows = run.snapText("saved");
  EXPECT_EQ(savedRows[static_cast<size_t>(end) + 9], "game1");
  EXPECT_EQ(savedRows[static_cast<size_t>(end) + 10], "Game saved! Press Enter to continue.");

  const auto loadListing = run.snapText("loadListing");
  EXPECT_FALSE(listed(loadListing, "game1"));
  const int loadEnd = freeBytesRow(loadListing);
  const auto loadAsked = run.snapText("loadAsked");
  const std::vector<std::string> loadQuestions = {
      "Please type in a file name for the", "save game to load.", "Warning: Don't choose temp.vsv.",
      "It is a temporary file that is", "deleted after gameplay.", "Press Enter without typing",
      "anything to cancel."};
  for (size_t i = 0; i < loadQuestions.size(); ++i)
    EXPECT_EQ(loadAsked[static_cast<size_t>(loadEnd) + i], loadQuestions[i]);
  EXPECT_EQ(run.snapText("loaded")[static_cast<size_t>(loadEnd) + 8], "Game Loaded. Press Enter to continue.");

  // The next map step entered the loaded map at the loaded cell.
  EXPECT_EQ(saved(run.state()), savedState);
  EXPECT_EQ(run.state().gameLoaded, No);
  EXPECT_EQ(run.display().point(16 * 6 + 8, 16 * 8 + 8), 14);  // the player on (7, 9)
}

TEST(SaveDialogs, RestoreOldGameFromTheOptionsMenuKeepsTheSavedLevelAndHitPoints) {
  FixtureGame game;
  std::string savedState;
  {
    VekRun writer = engineOnMap(game);
    playablePlayer(writer.state());
    savedState = saved(writer.state());
    writeSaveFile(*writer.vek, "hero.vsv");
  }
  const VekRun run =
      game.run("drivers none\nkey c\nkey x\nkey down\nkey enter\nkey enter\nline hero.vsv\nkey enter\nsnap play\n");
  EXPECT_EQ(run.status, 124);  // the script ends in play
  EXPECT_EQ(saved(run.state()), savedState);
  EXPECT_EQ(run.state().player.playerLevel, 4);
  EXPECT_EQ(run.state().player.playerHp, -12);
  EXPECT_EQ(run.state().curMap, "start.map");
  EXPECT_EQ(run.state().gameLoaded, No);
  EXPECT_TRUE(testing::sameColor(run.snapPicture("play").at(16 * 6 + 8, 16 * 8 + 8), pc::standardColor(14)));

  // Left without a name, the menu asks for a name and a new game begins.
  const VekRun fresh = game.run("drivers none\nkey c\nkey x\nkey down\nkey enter\nkey enter\nline\nline Neo\n");
  EXPECT_EQ(fresh.status, 124);
  EXPECT_EQ(fresh.state().player.playerName, "Neo         ");
  EXPECT_EQ(fresh.state().player.playerLevel, 1);
  EXPECT_EQ(fresh.state().player.playerHp, 30);
  EXPECT_EQ(fresh.state().player.playerX, 3);
}

TEST(SaveDialogs, AnEmptyOrBlankNameCancelsEitherDialog) {
  for (const char* name : {"", "   ", "\"   \""}) {
    for (bool save : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (save ? "save" : "load") << " [" << name << "]");
      FixtureGame game;
      std::string before;
      VekRun run = runDialog(game, save, std::string("line ") + name + "\n", before);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(saved(run.state()), before);
      EXPECT_EQ(run.state().gameLoaded, No);
      EXPECT_EQ(run.tracedWith("write ").size(), 1u);  // temp.vsv alone
      EXPECT_EQ(run.display().point(100, 100), 1);     // the map is back
    }
  }
}

// A mistyped name costs no game: the failure's text, Enter, and the map as it was.
TEST(SaveDialogs, ANameThatCannotBeUsedIsShownAndTheGameGoesOn) {
  const struct {
    bool save;
    const char* name;
    const char* shown;
  } cases[] = {
      {true, "nodir/x.vsv", "Path not found"},   {true, "folder.vsv", "Path/File access error"},
      {true, "myfifo", "Path/File access error"}, {false, "missing.vsv", "File not found"},
      {false, "nodir/x.vsv", "Path not found"},  {false, "folder.vsv", "Path/File access error"},
      {false, "myfifo", "Path/File access error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.save ? "save " : "load ") << c.name);
    FixtureGame game;
    std::filesystem::create_directory(game.gameDir / "folder.vsv");
    ASSERT_EQ(::mkfifo((game.gameDir / "myfifo").c_str(), 0666), 0);
    const auto namesBefore = directoryNames(game.gameDir);
    std::string before;
    VekRun run = runDialog(game, c.save,
                           std::string("line ") + c.name + "\nsnap refused\nkey enter\n", before);
    EXPECT_EQ(run.status, 0);
    const auto rows = run.snapText("refused");
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.shown), rows.end());
    EXPECT_EQ(saved(run.state()), before);
    EXPECT_EQ(run.state().gameLoaded, No);
    EXPECT_EQ(run.display().point(100, 100), 1);  // the map is back
    auto after = directoryNames(game.gameDir);
    after.erase(std::remove(after.begin(), after.end(), "temp.vsv"), after.end());
    EXPECT_EQ(after, namesBefore);  // nothing made, nothing left behind
    EXPECT_TRUE(std::filesystem::is_fifo(game.gameDir / "myfifo"));
    EXPECT_TRUE(std::filesystem::is_empty(game.gameDir / "folder.vsv"));
  }
  // In a whole game the player saves under a good name after the typo, and plays on.
  FixtureGame game;
  const VekRun run = game.run(
      "drivers none\nkey c\nkey x\nkey enter\nline Hero\nkey f7\nkey enter\nline nosuch.vsv\n"
      "key enter\nkey f5\nkey enter\nline good.vsv\nkey enter\nkey esc\n");
  EXPECT_TRUE(game.exists("good.vsv"));
  EXPECT_EQ(run.state().player.playerName, "Hero        ");
}

TEST(SaveDialogs, ALoadLeavesTheMapToTheNextMapStep) {
  FixtureGame game;
  {
    VekRun writer = engineOnMap(game);
    playablePlayer(writer.state());
    writeSaveFile(*writer.vek, "hero.vsv");
  }
  VekRun run = game.runInPlace("drivers none\nkey enter\nline hero.vsv\nkey enter\n", loadGameDialog,
                               startPlayWithMarker);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.state().gameLoaded, Yes);
  EXPECT_EQ(run.state().player.playerX, 7);
  // Nothing is redrawn: the dialog's text stays on the black screen until the map is entered.
  EXPECT_EQ(run.display().point(100, 100), 0);
  EXPECT_EQ(run.row(1), "Previous saved games...");
}

TEST(SaveDialogs, ACommaOutsideQuotesIsAskedAgain) {
  FixtureGame game;
  VekRun run = game.runInPlace("drivers none\nkey enter\nline a,b\nsnap redo\nline good.vsv\nkey enter\n",
                               saveGameDialog, startPlayWithMarker);
  EXPECT_EQ(run.status, 0);
  const auto rows = run.snapText("redo");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Redo from start"), rows.end());
  EXPECT_TRUE(game.exists("good.vsv"));
  EXPECT_FALSE(game.exists("a"));
}

TEST(SaveDialogs, LoadingTheMarkerFailsWith62AndASaveOfAnotherGameShowsScreen90) {
  {
    FixtureGame game;
    VekRun run = engineOnMap(game, "key enter\nline temp.vsv\n");
    createMarker(*run.vek);
    playablePlayer(run.state());
    const std::string before = saved(run.state());
    EXPECT_EQ(failureOf([&] { loadGameDialog(*run.vek); }), 62);
    EXPECT_EQ(saved(run.state()), before);
    EXPECT_EQ(run.state().gameLoaded, No);
  }
  FixtureGame game;
  formats::GameIdentity other{"Another Quest", "Test Author", "1.0", "2024"};
  game.write("other.vsv", saveBytes(other));
  const VekRun run = game.run("drivers none\nkey c\nkey x\nkey enter\nline Hero\nkey f7\nkey enter\n"
                              "line other.vsv\nsnap error\nkey enter\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.snapText("error")[1], "Unexpected error #90");
  EXPECT_EQ(run.state().player.playerName, "Hero        ");
  EXPECT_EQ(run.state().player.playerX, 3);
  EXPECT_EQ(run.state().gameLoaded, No);
  EXPECT_FALSE(game.exists("temp.vsv"));
}

}  // namespace
}  // namespace engine
