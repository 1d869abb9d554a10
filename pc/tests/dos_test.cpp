/*
 * Exercises the DOS-style file calls of pc::Machine against a real scratch directory. Every
 * DosScratch test gets a new replay machine, acts through dos(), and then checks up to three
 * places: the disk, through contents and std::filesystem; the screen, through row and display; and
 * the text of the trace. Names are mostly relative, so they resolve against the process's current
 * directory, and a test that moves it has to move it back. Expected listings are put together from
 * directoryOrder and place, because the file system promises no particular order. Failures are
 * compared by number through failureOf.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/machine.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::failureOf;
using testsupport::hasShape;

// A fresh directory made current for one test; the trace is kept beside it, not in it.
class DosScratch : public testsupport::ScratchDirectoryTest {
 protected:
  DosScratch() : ScratchDirectoryTest("dos", "work") {}
  void SetUp() override {
    // The base goes first, since the machine's paths are built from dir_.
    ScratchDirectoryTest::SetUp();
    machine_ = pc::Machine::forReplay("dos_test", "", dir_.string(), (dir_ / "trace.txt").string());
  }
  void TearDown() override {
    // The reverse of SetUp: the machine is gone before the base starts its own clean-up.
    machine_.reset();
    ScratchDirectoryTest::TearDown();
  }

  // Usable only between SetUp and TearDown, because this and display() dereference machine_.
  pc::Dos& dos() { return machine_->dos(); }
  pc::Display& display() { return machine_->display(); }

  // Trailing blanks are cut so that rows compare with plain text. On a blank row find_last_not_of
  // gives npos, npos + 1 wraps to 0, and the result is the empty string.
  std::string row(int r) {
    std::string text = display().rowText(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Tests call this while the machine is still alive, so they also depend on trace lines having
  // reached the file by then.
  std::string trace() { return testsupport::readFileBytes(dir_ / "trace.txt"); }
  static void touch(const std::string& name, const std::string& bytes = "") {
    testsupport::writeFileBytes(name, bytes);
  }
  static std::string contents(const std::string& name) { return testsupport::readFileBytes(name); }
  // The shown entries in the directory's own order, as the file system hands them out.
  static std::vector<std::string> directoryOrder(const std::string& pattern) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      // Names with a leading dot are left out before the pattern is tried, because the listing is
      // expected to hide them even when they match.
      if (name[0] != '.' && pc::matchesDosPattern(pattern, name)) names.push_back(name);
    }
    return names;
  }

  std::unique_ptr<pc::Machine> machine_;
};

// The place of one entry: name to 8, dot and extension to 4, then the directory mark or blanks.
std::string place(const std::string& name, bool directory = false) {
  // The last dot splits the name, so "a.b.c" gives "a.b" and ".c". Without a dot, substr(0, npos)
  // takes the whole name and the extension stays empty.
  const size_t dot = name.rfind('.');
  std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot);
  // The max makes resize pad only: a base longer than 8 is kept whole.
  base.resize(std::max<size_t>(base.size(), 8), ' ');
  ext.resize(std::max<size_t>(ext.size(), 4), ' ');
  std::string text = base + ext + (directory ? "<DIR> " : "      ");
  // Rounds the width up to a multiple of 18. "x.vsv" is 8 + 4 + 6 = 18 and stays so; a base of 18
  // letters gives 18 + 4 + 6 = 28 and becomes 36.
  text.resize((text.size() + 17) / 18 * 18, ' ');
  return text;
}

TEST_F(DosScratch, FilesAreReadAndWrittenByteForByte) {
  // The explicit length of 18 keeps the NUL and what follows it. The other bytes would show a
  // text-mode slip: a CR LF pair, and 0x1a, which DOS text files use as an end mark.
  const std::string bytes("VEK\0TiLe\xdb\xa0\r\n\x1a\xff end", 18);
  dos().writeFile("rock.vtl", bytes);
  EXPECT_EQ(contents("rock.vtl"), bytes);
  EXPECT_EQ(dos().readFile("rock.vtl"), bytes);

  // Writing empties what stood there before.
  dos().writeFile("rock.vtl", "ab");
  EXPECT_EQ(dos().readFile("rock.vtl"), "ab");
  dos().writeFile("empty.vsv", "");
  EXPECT_EQ(dos().readFile("empty.vsv"), "");
  // The three lines must be adjacent although reads ran between the writes, so a read may not add
  // a trace line there.
  EXPECT_NE(trace().find("write rock.vtl\nwrite rock.vtl\nwrite empty.vsv\n"), std::string::npos);
}

TEST_F(DosScratch, NamesIgnoreLetterCaseAsOnDos) {
  fs::create_directory("Maps");
  touch("Maps/rock.vtl", "rock");
  EXPECT_EQ(dos().readFile("MAPS/ROCK.VTL"), "rock");
  dos().testOpen("maps/Rock.Vtl");
  // Writing over a name in other letters writes the file that is there, not a second one.
  dos().writeFile("MAPS/ROCK.VTL", "new");
  dos().writeFileReplacing("maps/rock.VTL", "newer");
  EXPECT_EQ(contents("Maps/rock.vtl"), "newer");
  // One entry means that both writers reused rock.vtl and that the replacing one left no temporary
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("Maps"), fs::directory_iterator()), 1);
  // A new file takes the letters it was given.
  dos().writeFile("maps/Grass.vtl", "g");
  EXPECT_TRUE(fs::exists("Maps/Grass.vtl"));
  // With false as the second argument, a missing file would be a failure; here the name must be
  // found despite its letters.
  dos().deleteFile("MAPS/ROCK.vtl", false);
  EXPECT_FALSE(fs::exists("Maps/rock.vtl"));
  // The directory is still there and only the file is gone, hence 53; in the next check the
  // directory itself is missing, hence 76.
  EXPECT_EQ(failureOf([&] { dos().readFile("MAPS/ROCK.VTL"); }), 53);
  EXPECT_EQ(failureOf([&] { dos().readFile("NOPE/ROCK.VTL"); }), 76);
}

TEST_F(DosScratch, NamesInCodePage437AreUtf8OnDisk) {
  // The same name in two encodings: é is the single byte 0x82 in code page 437 and the two bytes
  // C3 A9 in UTF-8.
  const std::string cafe437 = "caf\x82.vsv", cafeUtf8 = "caf\xc3\xa9.vsv";
  dos().writeFile(cafe437, "saved");
  EXPECT_EQ(contents(cafeUtf8), "saved");
  EXPECT_EQ(dos().readFile(cafe437), "saved");
  machine_->setMode(pc::VideoMode::Text80);
  dos().listMatchingFiles("*.VSV");
  // The listing has to turn the disk name back into code page 437 before padding. Padding the
  // UTF-8 form would count five bytes for the four letters and shift the extension.
  EXPECT_EQ(row(2), pc::trimRight(place(cafe437)));
  dos().deleteFile(cafe437, false);
  EXPECT_FALSE(fs::exists(cafeUtf8));
}

TEST_F(DosScratch, FailuresCarryTheDosNumbers) {
  touch("plain.txt", "x");
  fs::create_directory("folder");
  // Opening a pipe for reading normally blocks until a writer comes, so a reader that did not
  // refuse it first could hang the test.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const std::string tooLong(300, 'n');
  const std::string withNul("a\0b", 3);
  // The numbers follow what is wrong with the path: 53 when only the last part is missing, 76 when
  // a directory on the way is missing or is a plain file, 75 when the name exists but is not a
  // plain file, and 64 when the name itself cannot be used.
  const struct {
    const char* what;
    std::function<void()> action;
    int expected;
  } cases[] = {
      {"read missing", [&] { dos().readFile("missing.vek"); }, 53},
      {"read in a missing directory", [&] { dos().readFile("nodir/game.vek"); }, 76},
      {"read below a file", [&] { dos().readFile("plain.txt/game.vek"); }, 76},
      {"read a directory", [&] { dos().readFile("folder"); }, 75},
      {"read a named pipe", [&] { dos().readFile("pipe"); }, 75},
      {"read an empty name", [&] { dos().readFile(""); }, 64},
      {"read a name with NUL", [&] { dos().readFile(withNul); }, 64},
      {"read a name too long", [&] { dos().readFile(tooLong); }, 64},
      {"test missing", [&] { dos().testOpen("tile.lst"); }, 53},
      {"test a directory", [&] { dos().testOpen("folder"); }, 75},
      {"write in a missing directory", [&] { dos().writeFile("nodir/x.vtl", "x"); }, 76},
      {"write over a directory", [&] { dos().writeFile("folder", "x"); }, 75},
      {"write an empty name", [&] { dos().writeFile("", "x"); }, 64},
      {"write a name with NUL", [&] { dos().writeFile(withNul, "x"); }, 64},
      {"replace in a missing directory", [&] { dos().writeFileReplacing("nodir/s.vsv", "x"); }, 76},
      {"replace a directory", [&] { dos().writeFileReplacing("folder", "x"); }, 75},
      {"delete missing", [&] { dos().deleteFile("temp.vsv", false); }, 53},
      {"delete a directory", [&] { dos().deleteFile("folder", false); }, 75},
      {"delete in a missing directory", [&] { dos().deleteFile("nodir/x", false); }, 76},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.action), c.expected) << c.what;
  // None of it created anything, and the names with a NUL did not reach the file "a".
  EXPECT_FALSE(fs::exists("missing.vek"));
  EXPECT_FALSE(fs::exists("tile.lst"));
  EXPECT_FALSE(fs::exists("a"));
  EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(DosScratch, ReadOnlyFilesRefuseWrites) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  touch("locked.vsv", "old");
  fs::permissions("locked.vsv", fs::perms::owner_read);
  EXPECT_EQ(failureOf([&] { dos().writeFile("locked.vsv", "new"); }), 70);
  // The directory is writable, so a rename over the file would succeed. The replacing writer must
  // therefore honour the target's own permissions.
  EXPECT_EQ(failureOf([&] { dos().writeFileReplacing("locked.vsv", "new"); }), 70);
  EXPECT_EQ(contents("locked.vsv"), "old");
}

TEST_F(DosScratch, DeletingAMarkerThatIsGoneIsNoFailure) {
  touch("temp.vsv");
  dos().deleteFile("temp.vsv", true);
  EXPECT_FALSE(fs::exists("temp.vsv"));
  dos().deleteFile("temp.vsv", true);
  EXPECT_EQ(failureOf([&] { dos().deleteFile("temp.vsv", false); }), 53);
  // Only what was really deleted is in the trace.
  const std::string t = trace();
  EXPECT_NE(t.find("delete temp.vsv\n"), std::string::npos);
  // Equal first and last positions mean one occurrence. The check above is needed as well, since
  // both searches would also agree on npos if the line were absent.
  EXPECT_EQ(t.find("delete temp.vsv\n"), t.rfind("delete temp.vsv\n"));
}

TEST_F(DosScratch, ReplacingWritesAWholeNewFileAndLeavesNoTemporary) {
  // The old text is longer than the new one, so a tail left in place would show.
  touch("game1.vsv", "an old save that is longer");
  // An unusual mode, 0640, so that a new file made with default rights is unlikely to pass the
  // comparison below by chance.
  fs::permissions("game1.vsv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  dos().writeFileReplacing("game1.vsv", "new");
  EXPECT_EQ(contents("game1.vsv"), "new");
  EXPECT_EQ(fs::status("game1.vsv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  dos().writeFileReplacing("fresh.vsv", std::string("a\0b", 3));
  EXPECT_EQ(contents("fresh.vsv"), std::string("a\0b", 3));

  fs::create_directory("folder");
  EXPECT_EQ(failureOf([&] { dos().writeFileReplacing("folder", "x"); }), 75);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // directory_iterator also reports dot-files, so a hidden temporary would fail this too,
  // including one left by the refused replacement of the folder.
  EXPECT_EQ(left, (std::vector<std::string>{"folder", "fresh.vsv", "game1.vsv"}));
  // The trace names the targets, with no line for a temporary between them.
  EXPECT_NE(trace().find("write game1.vsv\nwrite fresh.vsv\n"), std::string::npos);
}

// What is not a plain file is never replaced or written into, by either writer; a link to a file
// is followed and stays a link.
TEST_F(DosScratch, OnlyPlainFilesAreWrittenAndLinksAreKept) {
  ASSERT_EQ(::mkfifo("myfifo", 0666), 0);
  fs::create_directory("folder");
  // Making a device node takes root, so the device cases run only then. Root's rights would not
  // stop a replacement either, so the refusal must come from the kind of file.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod("mynull", S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  // "MyFifo" differs only in letters: the existing name must be matched before its kind is
  // checked, or a second, plain file would appear.
  std::vector<std::string> refused = {"myfifo", "folder", "MyFifo"};
  if (root) {
    refused.push_back("mynull");
    refused.push_back("/dev/null");
  }
  for (const std::string& name : refused) {
    EXPECT_EQ(failureOf([&] { dos().writeFileReplacing(name, "x"); }), 75) << name;
    EXPECT_EQ(failureOf([&] { dos().writeFile(name, "x"); }), 75) << name;
  }
  EXPECT_TRUE(fs::is_fifo("myfifo"));
  EXPECT_TRUE(fs::is_directory("folder") && fs::is_empty("folder"));
  if (root) {
    EXPECT_TRUE(fs::is_character_file("mynull"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }

  fs::create_directory("saves");
  touch("saves/real.vsv", "old");
  fs::create_symlink("saves/real.vsv", "link.vsv");
  // A rename onto the link's own name would put a plain file in its place, so the link must be
  // resolved before anything is replaced.
  dos().writeFileReplacing("link.vsv", "new");
  EXPECT_TRUE(fs::is_symlink("link.vsv"));
  EXPECT_EQ(contents("saves/real.vsv"), "new");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  for (const auto& e : fs::directory_iterator("saves")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"folder", "link.vsv", "myfifo", "real.vsv", "saves"};
  // Position 3 keeps the list sorted: "mynull" belongs after "myfifo" and before "real.vsv".
  if (root) expected.insert(expected.begin() + 3, "mynull");
  EXPECT_EQ(left, expected);
}

// A directory that takes no new files still lets its writable files be rewritten, in place. Run
// as another user, since the owner's rights do not bind root.
TEST_F(DosScratch, AFileInADirectoryThatRefusesNewFilesIsWrittenInPlace) {
  fs::create_directory("closed");
  touch("closed/game1.vsv", "old save");
  // Open to everyone, because the child below writes as a user who does not own the file.
  fs::permissions("closed/game1.vsv", fs::perms::all);
  fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_exec |
                                fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  // Does the allowed rewrite first, then answers the failure number of creating a new file. The
  // number doubles as the child's exit status, which works because 70 fits in eight bits.
  const auto step = [&] {
    dos().writeFileReplacing("closed/game1.vsv", "new");
    return failureOf([&] { dos().writeFileReplacing("closed/other.vsv", "x"); });
  };
  if (geteuid() != 0) {
    EXPECT_EQ(step(), 70);
  } else {
    // Root is given up in a child only, as the parent needs its rights for the rest of the test.
    // The child leaves by _exit, so the test's clean-up runs once, in the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first: once the user is no longer root, changing the group would be
      // refused. Status 99 tells a failed switch from the expected 70.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
      ::_exit(step());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 70);
  }
  EXPECT_EQ(contents("closed/game1.vsv"), "new");
  // Entries can be removed from a directory only with write permission on it, so it is given back
  // before clean-up.
  fs::permissions("closed", fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator("closed"), fs::directory_iterator()), 1);
}

// A reader takes no more than it asks for, however long the file: a 1 GiB sparse tail costs
// nothing.
TEST_F(DosScratch, AReadStopsAtItsLimit) {
  touch("game.vek", "0123456789");
  // Growing a file this way fills the new part with zero bytes, which is why a limit of 12 below
  // gives the ten digits and two NULs.
  fs::resize_file("game.vek", std::uintmax_t{1} << 30);
  EXPECT_EQ(dos().readFile("game.vek", 4), "0123");
  EXPECT_EQ(dos().readFile("GAME.VEK", 12), std::string("0123456789\0\0", 12));
  touch("short.txt", "abc");
  EXPECT_EQ(dos().readFile("short.txt", 100), "abc");
  EXPECT_EQ(dos().readFile("short.txt", 0), "");
}

TEST(DosPattern, WildcardsInNameAndExtensionIgnoreCase) {
  // Name and extension are matched apart, split at the last dot, so "*" takes "game1" but not
  // "rock.vtl", while "*.*" takes both kinds. A "?" may stand for nothing at the end of a part, as
  // "*.vt?" with "x.vt", but not inside it. Letters after a star still count: "r*k.vtl" refuses
  // "rocks.vtl".
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.vsv", "temp.vsv", true},     {"*.vsv", "GAME1.VSV", true},   {"*.VTL", "rock.vtl", true},
      {"*.vsv", "game1", false},       {"*.vsv", "a.vsvx", false},     {"*.vsv", "vsv", false},
      {"*.*", "game1", true},          {"*.*", "a.b.c", true},         {"*", "game1", true},
      {"*", "rock.vtl", false},        {"ro?k.vtl", "rock.vtl", true}, {"ro?k.vtl", "rok.vtl", false},
      {"*.vt?", "x.vt", true},         {"*.v?l", "x.vl", false},       {"r*k.vtl", "rk.vtl", true},
      {"r*k.vtl", "rocks.vtl", false}, {"game*", "game12", true},      {"a.b.*", "a.b.c", true},
      {"tile.lst", "TILE.LST", true},  {"tile.lst", "tile.lst2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::matchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}


TEST_F(DosScratch, ListingPutsTwoOrFourEntriesALine) {
  // Places are 18 wide, so four fit in 80 columns and two in 40. When the last line is exactly
  // full, an empty line follows: four files in text mode put the free bytes on row 4, just as five
  // files do.
  const struct {
    bool graphics;
    int files;
    std::vector<int> perRow;  // entries on each row after the directory line; 0 is the empty line
  } cases[] = {
      {false, 4, {4, 0}}, {false, 5, {4, 1}}, {false, 1, {1}}, {true, 4, {2, 2, 0}}, {true, 3, {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + (c.graphics ? " on 40 columns" : " on 80 columns"));
    // Each case starts from an empty directory. Removing it also removes the process's current
    // directory, so the new one must be entered again although its path is the same.
    fs::remove_all(workDir_);
    fs::create_directory(workDir_);
    fs::current_path(workDir_);
    for (int i = 0; i < c.files; ++i) touch("save" + std::to_string(i) + ".vsv");
    touch(".hidden.vsv");
    touch("other.vtl");
    machine_->setMode(c.graphics ? pc::VideoMode::Ega16 : pc::VideoMode::Text80);

    dos().listMatchingFiles("*.vsv");
    const std::vector<std::string> order = directoryOrder("*.vsv");
    // Stops here if the count is off, since the loop below indexes order without a check and each
    // case's counts add up to its files.
    ASSERT_EQ(order.size(), static_cast<size_t>(c.files));
    EXPECT_EQ(row(1), fs::current_path().string());
    size_t next = 0;
    int r = 2;
    for (int count : c.perRow) {
      std::string expected;
      for (int k = 0; k < count; ++k) expected += place(order[next++]);
      EXPECT_EQ(row(r), pc::trimRight(expected)) << "row " << r;
      ++r;
    }
    EXPECT_TRUE(hasShape(row(r), " + Bytes free")) << row(r);
    EXPECT_EQ(display().cursorRow(), r + 1);
    EXPECT_EQ(display().cursorColumn(), 1);
  }
}

TEST_F(DosScratch, ListingShowsDirectoriesAndLongNamesWhole) {
  fs::create_directory("maps.vtl");
  touch("a-rather-long-name.vtl");
  touch("x.vtl");
  machine_->setMode(pc::VideoMode::Text80);
  dos().listMatchingFiles("*.VTL");
  std::string expected;
  for (const std::string& name : directoryOrder("*.vtl")) {
    const std::string p = place(name, name == "maps.vtl");
    // An entry that does not fit in the rest of a line moves whole to the next. Here the places
    // are 18 + 36 + 18 = 72 wide in any order, so everything stays on row 2.
    if (expected.size() % 80 + p.size() > 80) expected.resize((expected.size() / 80 + 1) * 80, ' ');
    expected += p;
  }
  EXPECT_EQ(place("a-rather-long-name.vtl").size(), 36u);
  ASSERT_LE(expected.size(), 80u);
  EXPECT_EQ(row(2), pc::trimRight(expected));
  EXPECT_NE(row(2).find("maps    .vtl<DIR>"), std::string::npos);
}

TEST_F(DosScratch, ANameWiderThanTheScreenFillsWholeRows) {
  const std::string wide = std::string(40, 'w') + ".vsv";  // 54 characters: wider than 40
  touch(wide);
  touch("x.vsv");
  machine_->setMode(pc::VideoMode::Ega16);
  dos().listMatchingFiles("*.vsv");
  const std::string widePlace = place(wide), xPlace = pc::trimRight(place("x.vsv"));
  ASSERT_EQ(widePlace.size(), 54u);
  std::vector<std::string> expected;
  // Either entry may come first. The wide one fills 40 columns and leaves 14 for the next row, and
  // x.vsv then starts a fresh row although 14 + 18 would fit. With x.vsv first, the wide one moves
  // to a new row and an empty line closes the list.
  if (directoryOrder("*.vsv").front() == wide)
    expected = {widePlace.substr(0, 40), pc::trimRight(widePlace.substr(40)), xPlace};
  else
    expected = {xPlace, widePlace.substr(0, 40), pc::trimRight(widePlace.substr(40)), ""};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(2 + static_cast<int>(i)), expected[i]) << i;
  EXPECT_TRUE(hasShape(row(2 + static_cast<int>(expected.size())), " + Bytes free"));
}

TEST_F(DosScratch, NoMatchIsFileNotFoundAfterTheDirectoryLine) {
  touch(".only-hidden.vsv");
  fs::create_directory("sub");
  machine_->setMode(pc::VideoMode::Ega16);
  EXPECT_EQ(failureOf([&] { dos().listMatchingFiles("*.vsv"); }), 53);
  EXPECT_EQ(row(1), pc::trimRight(fs::current_path().string().substr(0, 40)));
  // The last row the path reaches: 95 characters on 40 columns give 1 + 2 = 3. A path of exactly
  // 40 gives 2, as a full row carries the cursor on to the next.
  const int afterPath = 1 + static_cast<int>(fs::current_path().string().size()) / 40;
  EXPECT_EQ(display().cursorRow(), afterPath + 1);
  EXPECT_EQ(row(afterPath + 1), "");
  // A missing directory in the pattern is the path's failure, after the same line.
  EXPECT_EQ(failureOf([&] { dos().listMatchingFiles("nodir/*.vsv"); }), 76);
}

TEST_F(DosScratch, CurrentDirectoryAndFreeSpace) {
  EXPECT_EQ(dos().currentDirectory(), fs::current_path().string());
  EXPECT_GT(dos().freeBytes(), 0);
  // A deleted current directory is a missing path, not a crash.
  fs::create_directory("gone");
  fs::current_path("gone");
  // Linux lets a process's current directory be removed; relative names then lead nowhere.
  fs::remove("../gone");
  EXPECT_EQ(failureOf([&] { dos().currentDirectory(); }), 76);
  EXPECT_EQ(failureOf([&] { dos().writeFile("x.vsv", "x"); }), 76);
  // Back to a directory that exists before the fixture's clean-up runs.
  fs::current_path(workDir_);
}

}  // namespace
