// Saving: the save question, celldraw's tile and sprite paths and foepaint's monster image, the
// files byte for byte and read back, the scrolling of the dialogue, and files that cannot be made.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/image_files.h"
#include "formats/text_rules.h"
#include "imagetools/pixel_editor/tests/editor_run.h"
#include "pc/failure.h"
#include "testsupport/test_support.h"

namespace pixel_editor {
namespace {

namespace fs = std::filesystem;
using testing::EditorRun;
using testing::mouseIdle;
using testing::mouseOnPixel;
using testing::runWholeProgram;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

class PixelEditorSaving : public testing::InTempDir {};

// Positions count from 1, as in the image grids, and the key is a hexadecimal digit in either
// case.
struct Stroke {
  int x, y;
  char key;  // the colour key pressed before the pixel is painted
};

// Paints the strokes through the mouse and answers the script and the grid it should give.
std::string paint(const std::vector<Stroke>& strokes, formats::ImageGrid& expected) {
  // The colour key goes ahead of the mouse press, so each pixel takes its own stroke's colour.
  // Only the painted pixels of the grid are written here, so the caller passes one that is still
  // zero elsewhere.
  std::string script;
  for (const Stroke& s : strokes) {
    script += std::string("key ") + s.key + "\n" + mouseIdle() + mouseOnPixel(s.x, s.y, 1);
    // Setting bit 0x20 makes a capital small and leaves a digit as it is: 'F' becomes 'f' and
    // gives 102 - 97 + 10 = 15, while '7' stays '7' and gives 7.
    const char k = static_cast<char>(s.key | 0x20);
    expected(s.x, s.y) = static_cast<int16_t>(k <= '9' ? k - '0' : k - 'a' + 10);
  }
  return script + mouseIdle();
}

// Picks the reader by kind. The solid pointer may be null and is written for tiles only; for a
// sprite or monster image the caller's value stays as it was.
formats::ImageGrid readBack(formats::ImageKind kind, const std::string& bytes,
                            bool* solid = nullptr) {
  formats::TextReader in(bytes);
  switch (kind) {
    case formats::ImageKind::Tile: {
      formats::TileImage t = formats::readTileImage(in);
      if (solid) *solid = t.solid;
      return t.pixels;
    }
    case formats::ImageKind::Sprite: return formats::readSpriteImage(in);
    default: return formats::readMonsterImage(in);
  }
}

// Each file is checked against the bytes of the formats writer, then at the painted pixels by
// offset, then through the reader. The offsets would still show an error that the writer and the
// reader share.
TEST_F(PixelEditorSaving, CelldrawWritesTileOrSpriteByteExact) {
  struct Case {
    std::string answers;  // the keys from Esc on, up to the file name
    std::string name;
    formats::ImageKind kind;
    bool solid;
    // Header, pixels and line end: 9 + 256 + 2 = 267 for a tile, 10 + 256 + 2 = 268 for a sprite.
    size_t size;
  };
  // The meaning of S depends on the question: a sprite when the type is asked, a solid tile when
  // solidity is asked. For hard.vtl, x and Esc are passed over at the save question, w and Esc at
  // the type question, and the second t at the solidity question.
  const std::vector<Case> cases = {
      {"key y\nkey t\nkey s\n", "rock.vtl", formats::ImageKind::Tile, true, 267},
      {"key Y\nkey T\nkey W\n", "grass.vtl", formats::ImageKind::Tile, false, 267},
      {"key y\nkey s\n", "ego.vsp", formats::ImageKind::Sprite, false, 268},
      // Keys that answer nothing are passed over, Esc included.
      {"key x\nkey esc\nkey y\nkey w\nkey esc\nkey t\nkey t\nkey s\n", "hard.vtl",
       formats::ImageKind::Tile, true, 267},
      {"key y\nkey enter\nkey S\n", "noext", formats::ImageKind::Sprite, false, 268},
  };
  // The four corners get four different colours, so exchanged coordinates or a shift by one would
  // show.
  const std::vector<Stroke> strokes = {{3, 5, '1'}, {1, 1, 'a'}, {16, 16, 'F'}, {16, 1, '0'},
                                       {1, 16, '7'}, {8, 9, 'c'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    formats::ImageGrid expected(formats::TileSize, formats::TileSize);
    const std::string script =
        paint(strokes, expected) + "key esc\n" + c.answers + "line " + c.name + "\n";
    ASSERT_EQ(runWholeProgram(celldrawValues(), script), 0);
    const std::string bytes = readFileBytes(c.name);
    // A wrong size ends the test here, before the fixed offsets below could reach past the end of
    // a short file.
    ASSERT_EQ(bytes.size(), c.size);
    const std::string expectedBytes = c.kind == formats::ImageKind::Tile
                                          ? formats::tileImageBytes(expected, c.solid)
                                          : formats::spriteImageBytes(expected);
    EXPECT_EQ(bytes, expectedBytes);
    // In a tile the solidity byte at offset 8 comes right before the pixels. The stroke at (3, 5)
    // is then at 9 + 64 + 2 = 75 and holds 1 + 160 = 161.
    const size_t pixelsAt = c.kind == formats::ImageKind::Tile ? 9 : 10;
    if (c.kind == formats::ImageKind::Tile) {
      EXPECT_EQ(static_cast<uint8_t>(bytes[8]), c.solid ? 219 : 176);
    }
    // Pixel (x, y) is the ((y - 1) * 16 + x)-th byte of the pixel text.
    for (const Stroke& s : strokes)
      EXPECT_EQ(static_cast<uint8_t>(bytes[pixelsAt + (s.y - 1) * 16 + s.x - 1]),
                expected(s.x, s.y) + 160);
    // Starts as false because readBack leaves it alone for a sprite, whose case expects false.
    bool solid = false;
    EXPECT_EQ(readBack(c.kind, bytes, &solid), expected);
    EXPECT_EQ(solid, c.solid);
  }
}

TEST_F(PixelEditorSaving, AnImageNeverPaintedIsAllColourZero) {
  ASSERT_EQ(runWholeProgram(celldrawValues(), "key esc\nkey y\nkey t\nkey w\nline blank.vtl\n"), 0);
  const std::string tile = readFileBytes("blank.vtl");
  ASSERT_EQ(tile.size(), 267u);
  // The length is given because the text holds a NUL, where a plain conversion would stop after
  // three characters. The last byte, 0xB0, is the 176 of a walkable tile.
  EXPECT_EQ(tile.substr(0, 9), std::string("VEK\0TiLe\xB0", 9));
  EXPECT_EQ(tile.substr(9, 256), std::string(256, '\xA0'));
  EXPECT_EQ(tile.substr(265), "\r\n");

  // This editor asks for no type or solidity, so the file name follows the Y directly.
  ASSERT_EQ(runWholeProgram(foepaintValues(), "key esc\nkey y\nline blank.vmi\n"), 0);
  const std::string monster = readFileBytes("blank.vmi");
  // 10 header bytes, 38 * 48 = 1824 pixels and the two bytes of the line end.
  ASSERT_EQ(monster.size(), 1836u);
  EXPECT_EQ(monster.substr(0, 10), std::string("VEK\0MoNGfX", 10));
  EXPECT_EQ(monster.substr(10, 1824), std::string(1824, '\xA0'));
  EXPECT_EQ(monster.substr(1834), "\r\n");
}

// The corner strokes reach both ends of the pixel text: (1, 1) is at offset 10 and (38, 48) at 10
// + 47 * 38 + 37 = 1833, right before the line end.
TEST_F(PixelEditorSaving, FoepaintWritesTheMonsterImageByteExact) {
  formats::ImageGrid expected(formats::MonsterImageWidth, formats::MonsterImageHeight);
  const std::vector<Stroke> strokes = {{1, 1, '2'}, {38, 1, 'd'}, {1, 48, 'E'}, {38, 48, 'f'},
                                       {20, 24, '9'}, {37, 2, 'b'}};
  const std::string script = paint(strokes, expected) + "key esc\nkey n\n";
  // "n" ends the program and writes nothing.
  ASSERT_EQ(runWholeProgram(foepaintValues(), script), 0);
  EXPECT_EQ(filesInDirectory(), 0);

  // Painting the same strokes again sets the same values in the grid. The g answers nothing, so
  // the question is still there for the y.
  const std::string saved = paint(strokes, expected) + "key esc\nkey g\nkey y\nline dragon.vmi\n";
  ASSERT_EQ(runWholeProgram(foepaintValues(), saved), 0);
  const std::string bytes = readFileBytes("dragon.vmi");
  ASSERT_EQ(bytes.size(), 1836u);
  EXPECT_EQ(bytes, formats::monsterImageBytes(expected));
  for (const Stroke& s : strokes)
    EXPECT_EQ(static_cast<uint8_t>(bytes[10 + (s.y - 1) * 38 + s.x - 1]), expected(s.x, s.y) + 160);
  EXPECT_EQ(readBack(formats::ImageKind::MonsterImage, bytes), expected);
  // readAnyImage is told no kind, so it has to find it from the bytes alone.
  formats::TextReader viewer(bytes);
  EXPECT_EQ(formats::readAnyImage(viewer).kind, formats::ImageKind::MonsterImage);
}

TEST_F(PixelEditorSaving, NoWritesNothingAndOtherKeysWaitOnTheQuestion) {
  for (const EditorValues* v : {&celldrawValues(), &foepaintValues()}) {
    SCOPED_TRACE(v->program.name);
    EXPECT_EQ(runWholeProgram(*v, mouseOnPixel(2, 2, 1) + "key esc\nkey N\n"), 0);
    EXPECT_EQ(runWholeProgram(*v, mouseOnPixel(2, 2, 1) + "key esc\nkey n\n"), 0);
    // Any other key answers nothing: the question still waits when the script runs out.
    EditorRun waiting(*v, "key esc\nkey x\nkey esc\nkey enter\nkey up\nkey 1\n");
    // 124 is the status of a run whose script is used up while the program still waits for input.
    EXPECT_EQ(waiting.status, 124);
    EXPECT_EQ(waiting.rowText(22), v->saveQuestion);
    EXPECT_EQ(waiting.rowText(23), "(Y / N)");
    EXPECT_EQ(waiting.editor.currentColor, 1);  // the colour keys no longer count
    EXPECT_EQ(filesInDirectory(), 0);
  }
}

TEST_F(PixelEditorSaving, AnExistingFileIsReplacedAndACommaAsksAgain) {
  // Longer than the 268 bytes of a sprite, so writing over the old file without cutting it off
  // would leave a tail of x.
  writeFileBytes("old.vsp", std::string(5000, 'x'));
  // Both the comma and the text after the closing quote make the program ask again; the third
  // answer is taken without its quotes.
  const std::string script =
      "key esc\nkey y\nkey s\nline a,b.vsp\nline \"old.vsp\" x\nline \"old.vsp\"\n";
  ASSERT_EQ(runWholeProgram(celldrawValues(), script), 0);
  EXPECT_EQ(readFileBytes("old.vsp"), formats::spriteImageBytes(formats::ImageGrid(16, 16)));
  // A second file would mean that one of the refused answers had been used as a name.
  EXPECT_EQ(filesInDirectory(), 1);
}

TEST_F(PixelEditorSaving, TheDialogueScrollsTheScreenAsItsLinesReachTheLastRow) {
  struct Case {
    const EditorValues& values;
    std::string answers;
    // One for each question after the first: type and solidity for a tile, type alone for a
    // sprite, none for a monster image.
    int scrolls;
    std::vector<std::string> rows;  // rows 20 to 24 while the file name is awaited
  };
  // The file name prompt covers only the first nine characters of its row, so in the last case the
  // rest of the save question still stands behind it.
  const std::vector<Case> cases = {
      {celldrawValues(),
       "key y\nkey t\nkey s\n",
       2,
       {"Select the type of file below?", "Is the tile solid or walkable?", "Filename?",
        "[W]alkable", ""}},
      {celldrawValues(),
       "key y\nkey s\n",
       1,
       {"\xC8\xCD\xBC", "Select the type of file below?", "Filename?", "[S]prite", ""}},
      {foepaintValues(),
       "key y\n",
       0,
       {"", "", "Filename?nt to save your monster image?", "(Y / N)", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    EditorRun run(c.values, mouseOnPixel(3, 5, 1) + "key esc\n" + c.answers);
    ASSERT_EQ(run.status, 124);  // waiting for the name
    for (int row = 20; row <= 24; ++row)
      EXPECT_EQ(run.rowText(row), c.rows[static_cast<size_t>(row - 20)]) << "row " << row;
    EXPECT_EQ(run.display().cursorRow(), 23);
    EXPECT_EQ(run.display().cursorColumn(), 1);
    // Everything above moved up with the text, the grid and its frame included.
    const int up = 8 * c.scrolls;
    pc::Display& d = run.display();
    // The painted pixel is looked for 8 points higher for each text row scrolled: at y = 21 with
    // no scroll, 13 after one and 5 after two.
    EXPECT_EQ(d.point(13, 21 - up), 1);
    EXPECT_EQ(d.point(20, c.values.frameBottom - up), 127);
    if (c.scrolls > 0) {
      // The frame's old bottom line must be empty, which shows that the picture was moved and not
      // just copied upwards.
      EXPECT_EQ(d.point(3, c.values.frameBottom), 0);
      EXPECT_EQ(run.rowText(c.values.title[0].row - c.scrolls).substr(2),
                c.values.title[0].text);
    } else {
      EXPECT_EQ(d.point(20, 3), 127);
    }
    // Scrolling moves only what is on the screen; the image to be saved keeps its pixel where it
    // was painted.
    EXPECT_EQ(run.editor.imageGrid(3, 5), 1);
  }
}

// The real programs, run headless through the environment as the manager would start them.
class PixelEditorProgram : public testing::InTempDir {
 protected:
  // The variables stand in front of the command, so they reach only the started program and not
  // the test itself. All the names but the program's are relative to the current directory.
  int runBinary(const std::string& program, const std::string& script) {
    writeFileBytes("script.txt", script);
    fs::remove("trace.txt");  // the trace appends
    const std::string cmd = std::string("VEKPC_REPLAY=script.txt VEKPC_TRACE=trace.txt ") +
                            VEK_BIN_DIR + "/" + program + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    // std::system answers a wait status, from which the exit code has to be taken; -1 matches no
    // status expected here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(PixelEditorProgram, BothEditorsPaintAndSave) {
  ASSERT_EQ(
      runBinary("celldraw", mouseOnPixel(16, 16, 1) + "key esc\nkey y\nkey s\nline ego.vsp\n"), 0)
      << readFileBytes("err.txt");
  formats::ImageGrid sprite(16, 16);
  // No colour key was pressed, so the pixel has the colour the editor starts with, 1.
  sprite(16, 16) = 1;
  EXPECT_EQ(readFileBytes("ego.vsp"), formats::spriteImageBytes(sprite));
  // The three lines must follow each other: the file is written before the return to text mode and
  // the exit.
  EXPECT_NE(readFileBytes("trace.txt").find("write ego.vsp\nmode text\nexit 0\n"),
            std::string::npos);

  ASSERT_EQ(runBinary("foepaint", "key 4\n" + mouseIdle() + mouseOnPixel(38, 1, 1) +
                                      "key esc\nkey y\nline foe.vmi\n"),
            0)
      << readFileBytes("err.txt");
  formats::ImageGrid monster(38, 48);
  monster(38, 1) = 4;
  EXPECT_EQ(readFileBytes("foe.vmi"), formats::monsterImageBytes(monster));
}

TEST_F(PixelEditorProgram, AFileThatCannotBeMadeEndsWithTheStandardFailureMessage) {
  // Serves as a file name that is already a directory, and must still be empty after each case.
  fs::create_directory("sub");
  struct Case {
    std::string program, module, name;
    int failure;
  };
  const std::vector<Case> cases = {
      {"celldraw", "CELLDRAW", "", pc::failure::BadFileName},
      {"celldraw", "CELLDRAW", "nodir/rock.vtl", pc::failure::PathNotFound},
      {"celldraw", "CELLDRAW", "sub", pc::failure::PathFileAccessError},
      {"foepaint", "FOEPAINT", "nodir/foe.vmi", pc::failure::PathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " '" + c.name + "'");
    const std::string answers = c.program == "celldraw" ? "key y\nkey t\nkey s\n" : "key y\n";
    const std::string script =
        mouseOnPixel(1, 1, 1) + "key esc\n" + answers + "line " + c.name + "\n";
    EXPECT_EQ(runBinary(c.program, script), 1);
    const std::string err = readFileBytes("err.txt");
    EXPECT_TRUE(testsupport::hasShape(err, std::string(pc::failureText(c.failure)) +
                                               " in line No line number in module " + c.module +
                                               " at address %%%%:%%%%\n"))
        << err;
    EXPECT_NE(readFileBytes("trace.txt").find("exit 1\n"), std::string::npos);
    // A failed save must not create the directory that its path lacks.
    EXPECT_FALSE(fs::exists("nodir"));
    EXPECT_TRUE(fs::is_empty("sub"));
  }
}

}  // namespace
}  // namespace pixel_editor
