/*
 * Drives the picture importer through scripted runs and compares files, screen, trace and exit
 * status with what each script must give. Grab::run builds a replay machine, runs the importer on
 * it and copies the screen before the run unwinds; the tests then read rows, frame, screen and
 * failure, which hold the results of the latest call. pictureFile makes the input and
 * expectedImage computes the output from the same picture. Files are named relative to the scratch
 * directory, where the trace is written too. The last test starts the built programs through the
 * shell instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bsave_picture.h"
#include "formats/image_files.h"
#include "formats/text_rules.h"
#include "imagetools/grab/image_importer.h"
#include "pc/display.h"
#include "pc/failure.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

const grab::ImporterKind& cellgrab() { return grab::importerKind("cellgrab"); }
const grab::ImporterKind& herograb() { return grab::importerKind("herograb"); }
const grab::ImporterKind& foegrab() { return grab::importerKind("foegrab"); }

// A picture of w x h pixels in colours 0 to 15, each pixel its own pattern; `outside` colours
// every pixel beyond the top-left corner cw x ch.
std::string pictureFile(int w, int h, int cw = 1 << 20, int ch = 1 << 20, int outside = 0) {
  // The pattern (7x + 3y) mod 16 tells neighbours and axes apart: pixel (1, 0) is 7, (0, 1) is 3
  // and (2, 1) is 17 mod 16 = 1. The default corner of 1 << 20 exceeds the sizes used here, which
  // leaves `outside` without effect.
  formats::BsavePicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels.push_back(static_cast<uint8_t>(x < cw && y < ch ? (x * 7 + y * 3) % 16 : outside));
  return formats::bsavePictureBytes(p);
}

// The image file that importing the picture's top-left corner must give.
std::string expectedImage(const std::string& picture, int w, int h, std::string_view magic,
                          std::string_view flag) {
  // Each colour is stored as 160 plus its number, so colour 5 becomes byte 165. Pixels beyond the
  // picture count as colour 0, byte 160. Tiles pass a flag of one byte; the other kinds pass an
  // empty string and get no byte for it.
  const formats::BsavePicture p = formats::readBsavePicture(picture);
  std::string bytes(magic);
  bytes += flag;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bytes += static_cast<char>(160 + (x < p.width && y < p.height ? p.pixel(x, y) : 0));
  return bytes + "\r\n";
}

class Grab : public testsupport::ScratchDirectoryTest {
 protected:
  // Runs the importer; `screen` gets the text mode's lines, `rows` and `frame` the screen as it
  // stood when the program ended or the script ran out.
  int run(const grab::ImporterKind& kind, const std::string& scriptText,
          const std::vector<std::string>& args = {}) {
    std::ostringstream text, errors;
    pc::ReplayOptions options;
    options.programName = kind.program.name;
    options.scriptText = scriptText;
    options.snapDir = dir_.string();
    options.tracePath = (dir_ / "trace.txt").string();
    options.textOut = &text;
    options.errorOut = &errors;
    pc::Machine machine(pc::makeReplayHost(options), kind.program.name);
    // Display rows count from 1 but `rows` from 0, so rows[3] is text row 4. Trailing blanks are
    // cut, so an unused row compares equal to an empty string.
    const auto keep = [&](pc::Machine& m) {
      const pc::Display& d = m.display();
      graphics = d.isGraphics();
      frame.assign(d.framebuffer(), d.framebuffer() + pc::Display::Width * pc::Display::Height);
      rows.clear();
      for (int r = 1; r <= pc::Display::TextRows; ++r)
        rows.push_back(pc::trimRight(d.rowText(r)));
    };
    failure = 0;
    const int status = pc::runProgramOn(
        machine, kind.program, args, [&](pc::Machine& m, const std::vector<std::string>& a) {
          try {
            grab::runImageImporter(m, kind, a);
          } catch (const pc::Failure& f) {
            // The exception is thrown on after the copy, since runProgramOn turns it into the exit
            // status the tests compare.
            failure = f.number;
            keep(m);
            throw;
          } catch (...) {
            // Ends that are no pc::Failure land here, such as a script that runs out, which run
            // reports as 124; failure then stays 0.
            keep(m);
            throw;
          }
          keep(m);
        });
    screen = testsupport::splitLines(text.str());
    return status;
  }

  int pixel(int x, int y) const {
    return frame.at(static_cast<size_t>(y) * pc::Display::Width + static_cast<size_t>(x));
  }
  std::string trace() const { return readFileBytes(dir_ / "trace.txt"); }
  // The files of the directory other than the picture named and the trace.
  std::vector<std::string> filesWritten(const std::string& picture) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n != picture && n != "trace.txt") names.push_back(n);
    }
    return names;
  }

  std::vector<std::string> screen, rows;
  std::vector<uint8_t> frame;
  bool graphics = false;
  int failure = 0;
};

TEST_F(Grab, ImportsASixteenBySixteenTileByteForByte) {
  // The script answers in the order of the program: the picture's name, Enter to leave the
  // picture, the save question, the solid question and the file name.
  const std::string picture = pictureFile(16, 16);
  writeFileBytes("pic.bsv", picture);
  ASSERT_EQ(run(cellgrab(), "line pic.bsv\nkey enter\nline y\nkey S\nline rock.vtl\n"), 0);
  const std::string written = readFileBytes("rock.vtl");
  // A tile file is 8 magic bytes, 1 flag byte, 256 pixels and CR LF, 267 bytes in all, which puts
  // the flag at index 8.
  ASSERT_EQ(written.size(), formats::TileImageFileSize);
  EXPECT_EQ(static_cast<unsigned char>(written[8]), formats::SolidTileMark);
  EXPECT_EQ(written, expectedImage(picture, 16, 16, formats::TileMagicBytes, "\xdb"));
  // The listing ran first, then the question for the picture.
  ASSERT_GE(screen.size(), 2u);
  EXPECT_NE(trace().find("command dir *.bsv"), std::string::npos);
  EXPECT_NE(std::find(screen.begin(), screen.end(), "file? pic.bsv"), screen.end());
  // The texts over the picture, each at its row.
  EXPECT_EQ(rows[3], "To you want to save this tile file?");
  EXPECT_EQ(rows[4], "(Y/N)y");
  EXPECT_EQ(rows[5], "Is the tile solid or walkable?");
  EXPECT_EQ(rows[6], "[S]olid");
  EXPECT_EQ(rows[7], "[W]alkable");
  EXPECT_EQ(rows[8], "Name of tile file?");
  EXPECT_EQ(rows[9], "rock.vtl");
}

TEST_F(Grab, ShowsThePictureAtOneOneAndWaitsForEnter) {
  const std::string picture = pictureFile(50, 30, 1 << 20, 1 << 20);
  writeFileBytes("pic.bsv", picture);
  // Keys other than Enter are dropped while the picture is shown.
  ASSERT_EQ(run(foegrab(), "key a\nkey y\n", {"pic.bsv"}), 124);
  // The status 124 above shows that neither key ended the wait, so the picture must still be on
  // the screen.
  ASSERT_TRUE(graphics);
  const formats::BsavePicture p = formats::readBsavePicture(picture);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      // The picture's pixel (0, 0) stands at screen pixel (1, 1), so it fills columns 1 to 50 and
      // rows 1 to 30. The scan goes past them on each side to catch stray pixels.
      const bool inside = x >= 1 && x <= 50 && y >= 1 && y <= 30;
      ASSERT_EQ(pixel(x, y), inside ? p.pixel(x - 1, y - 1) : 0) << x << "," << y;
    }
  for (const auto& r : rows) EXPECT_EQ(r, "") << "no text asks for the Enter";
}

TEST_F(Grab, EachProgramWritesItsKindWithItsTexts) {
  // Larger than both corners in both directions, so the 16 x 16 and the 38 x 48 cut each leave
  // something out.
  const std::string picture = pictureFile(40, 50);
  writeFileBytes("pic.bsv", picture);
  ASSERT_EQ(run(herograb(), "key enter\nline Y\nline ego.vsp\n", {"pic.bsv"}), 0);
  EXPECT_EQ(readFileBytes("ego.vsp"), expectedImage(picture, 16, 16, formats::SpriteMagicBytes, ""));
  EXPECT_EQ(rows[3], "To you want to save this Sprite file?");
  EXPECT_EQ(rows[4], "(Y/N)Y");
  EXPECT_EQ(rows[5], "");  // no solid question
  EXPECT_EQ(rows[8], "Name of Sprite file?");
  EXPECT_EQ(rows[9], "ego.vsp");

  // An empty answer to the save question counts as yes, so the next script line is already the
  // file name.
  ASSERT_EQ(run(foegrab(), "key enter\nline\nline troll.vmi\n", {"pic.bsv"}), 0);
  const std::string foe = readFileBytes("troll.vmi");
  EXPECT_EQ(foe.size(), formats::MonsterImageFileSize);
  EXPECT_EQ(foe, expectedImage(picture, 38, 48, formats::MonsterImageMagicBytes, ""));
  // 44 characters: the question goes on in row 5, before "(Y/N)" in row 6.
  EXPECT_EQ(rows[3] + rows[4], "To you want to save this as a Monster Image?");
  EXPECT_EQ(rows[5], "(Y/N)");
  EXPECT_EQ(rows[6], "Name of monster image?");
  EXPECT_EQ(rows[7], "troll.vmi");
}

TEST_F(Grab, ASmallPictureLeavesTheRestColourZero) {
  const std::string picture = pictureFile(8, 8);
  writeFileBytes("small.bsv", picture);
  ASSERT_EQ(run(cellgrab(), "key enter\nline y\nkey w\nline small.vtl\n", {"small.bsv"}), 0);
  const std::string written = readFileBytes("small.vtl");
  EXPECT_EQ(written, expectedImage(picture, 16, 16, formats::TileMagicBytes, "\xb0"));
  int zeros = 0;
  // Pixel (x, y) sits at index 9 + 16y + x, behind the magic and the flag: (8, 0) is at 17.
  // Outside the 8 x 8 picture, 256 - 64 = 192 pixels must be byte 0xa0, colour 0.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (x >= 8 || y >= 8) zeros += written[9 + 16 * y + x] == '\xa0';
  EXPECT_EQ(zeros, 16 * 16 - 8 * 8);
}

TEST_F(Grab, ColoursBeyondFifteenCountOnlyInTheCornerTaken) {
  // Colour 200 everywhere outside the top-left 16 x 16 corner.
  writeFileBytes("wide16.bsv", pictureFile(100, 100, 16, 16, 200));
  // Colour 200 only outside the 38 x 48 corner.
  writeFileBytes("wide38.bsv", pictureFile(100, 100, 38, 48, 200));
  const std::string save = "key enter\nline y\nline out.img\n";
  EXPECT_EQ(run(herograb(), save, {"wide16.bsv"}), 0);
  EXPECT_EQ(readFileBytes("out.img").size(), formats::SpriteImageFileSize);
  // Removed between runs, so that each size is read from a file which that run wrote.
  fs::remove("out.img");
  EXPECT_EQ(run(cellgrab(), "key enter\nline y\nkey s\nline out.img\n", {"wide16.bsv"}), 0);
  EXPECT_EQ(readFileBytes("out.img").size(), formats::TileImageFileSize);
  fs::remove("out.img");
  EXPECT_EQ(run(foegrab(), save, {"wide38.bsv"}), 0);
  EXPECT_EQ(readFileBytes("out.img").size(), formats::MonsterImageFileSize);
  fs::remove("out.img");

  // Within foegrab's corner the colour is refused: the message, a wait for Enter, no file.
  EXPECT_EQ(run(foegrab(), "key enter\nkey x\nkey enter\n", {"wide16.bsv"}), 1);
  // Column 16 of wide16.bsv already has colour 200, inside the 38 x 48 corner. The message has 45
  // characters and a row 40, so row 4 ends in "co" and row 5 holds "lors."; joining the rows
  // restores it.
  EXPECT_EQ(rows[3] + rows[4], "Error This image has more than the 16 colors.");
  for (size_t r = 5; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << r;
  EXPECT_EQ(failure, 0) << "the program's own message, not a failure";
  EXPECT_EQ(filesWritten("wide16.bsv").size(), 1u);  // wide38.bsv only
  // Waiting for that Enter.
  EXPECT_EQ(run(foegrab(), "key enter\n", {"wide16.bsv"}), 124);
  EXPECT_EQ(rows[3] + rows[4], "Error This image has more than the 16 colors.");
}

TEST_F(Grab, TheAnswerToFileEndsOrNamesThePicture) {
  writeFileBytes("pic.bsv", pictureFile(16, 16));
  struct Case {
    std::string script;
    std::vector<std::string> args;
    int status;
    bool looksForPicture;  // and fails, as no such picture exists
  };
  // Typed lower-case exit or an empty line ends the program with status 0, while EXIT and Exit are
  // taken as picture names. On the command line exit is a name too, since the question is skipped.
  for (const Case& c : {Case{"line exit\n", {}, 0, false}, Case{"line\n", {}, 0, false},
                        Case{"line EXIT\n", {}, 1, true}, Case{"line Exit\n", {}, 1, true},
                        Case{"", {"exit"}, 1, true}}) {
    EXPECT_EQ(run(cellgrab(), c.script, c.args), c.status) << c.script;
    // The listing runs in every case, a name on the command line too.
    EXPECT_NE(trace().find("command dir *.bsv"), std::string::npos);
    // The graphics mode is set before the picture is opened, so "mode" in the trace marks a run
    // that went on to look for the file, even though the file is missing.
    EXPECT_EQ(trace().find("mode") != std::string::npos, c.looksForPicture) << c.script;
    EXPECT_EQ(failure, c.looksForPicture ? pc::failure::FileNotFound : 0) << c.script;
    const bool asked = std::any_of(screen.begin(), screen.end(), [](const std::string& l) {
      return l.rfind("file? ", 0) == 0;
    });
    EXPECT_EQ(asked, c.args.empty()) << c.script;
  }
}

TEST_F(Grab, OnlyNAloneRefusesToSave) {
  writeFileBytes("pic.bsv", pictureFile(16, 16));
  struct Case {
    const char* answer;
    bool saves;
  };
  // Blanks around the letter are ignored, but the rest must be exactly n in either case: "no"
  // saves.
  for (const Case& c : {Case{"n", false}, Case{"N", false}, Case{"  n  ", false},
                        Case{"", true}, Case{"no", true}, Case{"y", true}}) {
    fs::remove("out.vsp");
    // A refusal also ends with status 0, leaving the file name in the script unused, so the file's
    // existence is what tells the cases apart.
    EXPECT_EQ(run(herograb(), std::string("key enter\nline ") + c.answer + "\nline out.vsp\n",
                  {"pic.bsv"}),
              0)
        << c.answer;
    EXPECT_EQ(fs::exists("out.vsp"), c.saves) << "'" << c.answer << "'";
  }
}

TEST_F(Grab, TheSolidQuestionTakesOnlySOrW) {
  writeFileBytes("pic.bsv", pictureFile(16, 16));
  struct Case {
    const char* keys;
    uint8_t flag;
  };
  // The last case sends four other keys, then w, then s: the first valid key decides, and the s
  // behind it changes nothing.
  for (const Case& c : {Case{"key s\n", formats::SolidTileMark},
                        Case{"key S\n", formats::SolidTileMark},
                        Case{"key w\n", formats::WalkableTileMark},
                        Case{"key W\n", formats::WalkableTileMark},
                        Case{"key x\nkey enter\nkey f1\nkey 1\nkey w\nkey s\n",
                             formats::WalkableTileMark}}) {
    ASSERT_EQ(run(cellgrab(), std::string("key enter\nline y\n") + c.keys + "line t.vtl\n",
                  {"pic.bsv"}),
              0)
        << c.keys;
    EXPECT_EQ(static_cast<unsigned char>(readFileBytes("t.vtl").at(8)), c.flag) << c.keys;
  }
  // Without S or W the program keeps waiting and asks for no name.
  EXPECT_EQ(run(cellgrab(), "key enter\nline y\nkey x\nkey enter\n", {"pic.bsv"}), 124);
  EXPECT_EQ(rows[8], "");
}

TEST_F(Grab, AnExistingFileIsOverwrittenWithoutAsking) {
  const std::string picture = pictureFile(16, 16);
  writeFileBytes("pic.bsv", picture);
  // 500 bytes are more than the 267 of a tile, so old content left behind the new would fail the
  // comparison.
  writeFileBytes("old.vtl", std::string(500, 'x'));
  ASSERT_EQ(run(cellgrab(), "key enter\nline\nkey w\nline OLD.VTL\n", {"pic.bsv"}), 0);
  // Names are found without regard to letter case: the existing file is the one replaced.
  EXPECT_EQ(readFileBytes("old.vtl"), expectedImage(picture, 16, 16, formats::TileMagicBytes, "\xb0"));
  EXPECT_EQ(filesWritten("pic.bsv"), std::vector<std::string>{"old.vtl"});
}

TEST_F(Grab, AMissingPictureLeavesNoFileBehind) {
  EXPECT_EQ(run(cellgrab(), "line none.bsv\n"), 1);
  EXPECT_EQ(failure, pc::failure::FileNotFound);
  // The empty argument excludes no name, so any file besides the trace would be reported. The
  // check has to come before pic.bsv is written.
  EXPECT_TRUE(filesWritten("").empty());
  // A name from the command line goes to the open in capitals; a lower-case file still opens.
  writeFileBytes("pic.bsv", pictureFile(16, 16));
  // The answer n ends the run after the picture was shown, which is enough to prove that it
  // opened.
  EXPECT_EQ(run(cellgrab(), "key enter\nline n\n", {"Pic.Bsv"}), 0);
  EXPECT_EQ(failure, 0);
}

TEST_F(Grab, FailuresEndTheProgramAndWriteNothing) {
  std::string pixelsMissing = pictureFile(16, 16);
  pixelsMissing.resize(pixelsMissing.size() - 1);
  // Byte 5 is the low byte of the length in the header. It is set to the shortened count, so that
  // the missing pixel is what fails and not a header that promises more.
  pixelsMissing[5] = static_cast<char>(pixelsMissing.size() - 7);
  std::string tooLong = pictureFile(16, 16);
  tooLong.resize(7 + 2 * 32768, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    std::string script;
    int failure;
  };
  // Explicit lengths on the literals keep their zero bytes. header.bsv stops after 5 of the
  // header's 7 bytes; nodata.bsv has none of the 2 bytes it announces. A picture starts at pixel
  // (1, 1) of a 320 x 200 screen, so 320 columns or 200 rows reach one past the edge, while 319 x
  // 199 just fits and fails later, on its empty file name.
  const std::vector<Case> cases = {
      {"empty.bsv", "", "", pc::failure::InputPastEndOfFile},
      {"header.bsv", std::string("\xfd\0\xa0\0\0", 5), "", pc::failure::InputPastEndOfFile},
      {"nodata.bsv", std::string("\xfd\0\xa0\0\0\x02\0", 7), "", pc::failure::IllegalFunctionCall},
      {"missing.bsv", pixelsMissing, "", pc::failure::IllegalFunctionCall},
      {"toolong.bsv", tooLong, "", pc::failure::Overflow},
      {"wide.bsv", pictureFile(320, 10), "", pc::failure::IllegalFunctionCall},
      {"high.bsv", pictureFile(10, 200), "", pc::failure::IllegalFunctionCall},
      {"fits.bsv", pictureFile(319, 199), "key enter\nline y\nkey s\nline\n",
       pc::failure::BadFileName},
      {"nodir.bsv", pictureFile(16, 16), "key enter\nline y\nkey s\nline nodir/x.vtl\n",
       pc::failure::PathNotFound},
      {"novga.bsv", pictureFile(16, 16), "video none\n", pc::failure::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    writeFileBytes(c.name, c.bytes);
    EXPECT_EQ(run(cellgrab(), c.script, {c.name}), 1) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
    // The input goes first, so that an empty directory proves that no output was written.
    fs::remove(c.name);
    EXPECT_TRUE(filesWritten("").empty()) << c.name;
  }

  // A header that announces more than the file holds: the data are what the file holds, and
  // with all the pixels there the picture imports as any other.
  std::string announcesMore = pictureFile(16, 16);
  // Byte 6 is the high byte of the length, so the header now claims at least 0x7f00 = 32512 bytes.
  announcesMore[6] = '\x7f';
  writeFileBytes("more.bsv", announcesMore);
  EXPECT_EQ(run(cellgrab(), "key enter\nline y\nkey s\nline more.vtl\n", {"more.bsv"}), 0);
  EXPECT_EQ(readFileBytes("more.vtl"),
            expectedImage(pictureFile(16, 16), 16, 16, formats::TileMagicBytes, "\xdb"));
}

// The three real programs, each with its own module name in the failure message.
TEST_F(Grab, TheProgramsNameThemselvesInTheFailureMessage) {
  // The real programs get their typed input from this file through VEKPC_REPLAY.
  writeFileBytes("script.txt", "line gone.bsv\n");
  for (const grab::ImporterKind& kind : grab::importerKinds()) {
    const std::string cmd = "VEKPC_REPLAY=script.txt " + std::string(VEK_BIN_DIR) + "/" +
                            kind.program.name + " > out.txt 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1) << kind.program.name;
    std::string module = kind.program.moduleName;
    // The message pads the module name with blanks to 8 characters; the address behind it is left
    // out of the comparison.
    module.resize(8, ' ');
    EXPECT_NE(readFileBytes("out.txt").find("File not found in line No line number in module " +
                                            module + " at address "),
              std::string::npos)
        << readFileBytes("out.txt");
    EXPECT_FALSE(fs::exists("gone.bsv"));
  }
}

}  // namespace
