// Painting: the start-up screen, pixels and trails, the status and colour lines, the colour
// arrows with their click latch, and the colour keys, in both editors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagetools/pixel_editor/tests/editor_run.h"

namespace pixel_editor {
namespace {

using testing::EditorRun;
using testing::mouseAt;
using testing::mouseIdle;
using testing::mouseOnPixel;

class PixelEditorPainting : public testing::InTempDir {};

int paintedPixels(const formats::ImageGrid& grid) {
  int n = 0;
  for (int x = 0; x <= grid.width; ++x)
    for (int y = 0; y <= grid.height; ++y) n += grid(x, y) != 0;
  return n;
}

TEST_F(PixelEditorPainting, StartUpDrawsFrameTitlesAndColourBoxButNoGrid) {
  struct Case {
    const EditorValues& values;
    int right, bottom;
    std::vector<TextAt> titles;
    int boxRow, boxColumn;
  };
  const std::vector<Case> cases = {
      {celldrawValues(), 69, 69, {{10, 3, "VEK Tile Editor V1.0 for VEK V1.0"}}, 16, 1},
      {foepaintValues(),
       157,
       197,
       {{1, 22, "VEK Monster Image"}, {2, 22, "  Editor V1.0"}, {3, 22, " For VEK VR1.0"}},
       7,
       21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.program.name);
    EditorRun run(c.values, "");
    ASSERT_EQ(run.status, 124);
    pc::Display& d = run.display();
    EXPECT_EQ(d.mode(), pc::VideoMode::Vga256);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {3, 3}, {c.right, 3}, {3, c.bottom}, {c.right, c.bottom}, {40, 3}, {3, 40}})
      EXPECT_EQ(d.point(x, y), 127) << x << "," << y;
    EXPECT_EQ(d.point(2, 3), 0);
    EXPECT_EQ(d.point(c.right + 1, c.bottom), 0);
    for (int x = 4; x < c.right; x += 3)
      for (int y = 4; y < c.bottom; y += 3) ASSERT_EQ(d.point(x, y), 0) << x << "," << y;
    for (const TextAt& t : c.titles) {
      EXPECT_EQ(d.rowText(t.row).substr(t.column - 1, t.text.size()), t.text);
      EXPECT_EQ(d.cell(t.row, t.column + 3).fg, 12);
    }
    auto boxRow = [&](int row) { return d.rowText(row).substr(c.boxColumn - 1, 12); };
    EXPECT_EQ(boxRow(c.boxRow), "Change Color");
    EXPECT_EQ(d.cell(c.boxRow, c.boxColumn).fg, 15);
    const std::vector<std::string> box = {"\xC9\xCD\xBB", "\xBA\x18\xBA", "\xCC\xCD\xB9",
                                          "\xBA\x19\xBA", "\xC8\xCD\xBC"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(boxRow(c.boxRow + 1 + i).substr(0, 3), box[i]);
    EXPECT_TRUE(run.machine->mouseCursorVisible());
    EXPECT_EQ(run.editor.currentColor, 1);
  }
}

TEST_F(PixelEditorPainting, ALeftClickFillsThePixelsBoxOnTheScreenAndInTheGrid) {
  EditorRun tile(celldrawValues(), mouseOnPixel(3, 5, 1));
  EXPECT_EQ(tile.editor.imageGrid(3, 5), 1);
  EXPECT_EQ(paintedPixels(tile.editor.imageGrid), 1);
  pc::Display& d = tile.display();
  for (int x = 12; x <= 15; ++x)
    for (int y = 20; y <= 23; ++y) EXPECT_EQ(d.point(x, y), 1) << x << "," << y;
  // The neighbours' boxes, drawn later, cover the fifth line of this one.
  EXPECT_EQ(d.point(16, 20), 0);
  EXPECT_EQ(d.point(12, 24), 0);
  EXPECT_EQ(d.point(11, 20), 0);
  EXPECT_TRUE(tile.machine->mouseCursorVisible());

  // The last pixel of the monster image is five screen pixels wide and high, inside the frame.
  EditorRun monster(foepaintValues(), "key 9\n" + mouseIdle() + mouseOnPixel(38, 48, 1));
  EXPECT_EQ(monster.editor.imageGrid(38, 48), 9);
  pc::Display& m = monster.display();
  for (int x = 152; x <= 156; ++x)
    for (int y = 192; y <= 196; ++y) EXPECT_EQ(m.point(x, y), 9) << x << "," << y;
  EXPECT_EQ(m.point(157, 196), 127);
  EXPECT_EQ(m.point(156, 197), 127);
}

TEST_F(PixelEditorPainting, DraggingWithTheLeftButtonPaintsATrail) {
  std::string script = "key c\n" + mouseIdle();
  const std::vector<std::pair<int, int>> trail = {{1, 1}, {2, 1}, {2, 2}, {3, 3}, {16, 16}};
  for (const auto& [x, y] : trail) script += mouseOnPixel(x, y, 1);
  EditorRun run(celldrawValues(), script);
  for (const auto& [x, y] : trail) {
    EXPECT_EQ(run.editor.imageGrid(x, y), 12) << x << "," << y;
    EXPECT_EQ(run.display().point(4 * x + 1, 4 * y + 1), 12) << x << "," << y;
  }
  EXPECT_EQ(paintedPixels(run.editor.imageGrid), static_cast<int>(trail.size()));
}

TEST_F(PixelEditorPainting, OnlyTheLeftButtonAloneOnTheGridPaints) {
  struct Case {
    int x, y, buttons;
  };
  // Screen pixels: the margin (cell 0), off the grid (cell 17), and other buttons on the grid.
  const std::vector<Case> cases = {{2, 20, 1}, {20, 2, 1}, {68, 20, 1}, {20, 68, 1}, {20, 20, 2},
                                   {20, 20, 3}, {20, 20, 4}, {20, 20, 5}, {20, 20, 7}};
  for (const Case& c : cases) {
    EditorRun run(celldrawValues(), mouseAt(c.x, c.y, c.buttons));
    EXPECT_EQ(paintedPixels(run.editor.imageGrid), 0) << c.x << "," << c.y << " " << c.buttons;
    for (int x = 0; x < 72; ++x)
      for (int y = 4; y < 69; ++y)
        if (x != 3 && x != 69) {
          ASSERT_EQ(run.display().point(x, y), 0) << x << "," << y;
        }
  }
}

TEST_F(PixelEditorPainting, StatusLineShowsTheCellOnTheGridAndBlanksOffIt) {
  struct Case {
    const EditorValues& values;
    std::vector<std::string> moves;
    std::string shown;  // the 17 cells of the status line after the last move
  };
  const std::string blanks(17, ' ');
  const std::vector<Case> cases = {
      {celldrawValues(), {mouseAt(13, 21, 0)}, "X: 3 Y: 5 B: 0   "},
      {celldrawValues(), {mouseAt(1, 2, 1)}, "X: 0 Y: 0 B: 1   "},
      {celldrawValues(), {mouseAt(67, 67, 4)}, "X: 16 Y: 16 B: 4 "},
      {celldrawValues(), {mouseAt(68, 10, 0)}, blanks},
      {celldrawValues(), {mouseAt(10, 68, 0)}, blanks},
      // A shorter line leaves the end of a longer one standing, until the blanks clear it.
      {celldrawValues(), {mouseAt(67, 67, 0), mouseAt(13, 21, 0)}, "X: 3 Y: 5 B: 0 0 "},
      {celldrawValues(), {mouseAt(67, 67, 0), mouseAt(319, 199, 0)}, blanks},
      {foepaintValues(), {mouseAt(155, 195, 2)}, "X: 38 Y: 48 B: 2 "},
      {foepaintValues(), {mouseAt(156, 10, 0)}, blanks},
      {foepaintValues(), {mouseAt(10, 196, 0)}, blanks},
      {foepaintValues(), {mouseAt(0, 0, 0)}, "X: 0 Y: 0 B: 0   "},
  };
  for (const Case& c : cases) {
    std::string script;
    for (const auto& m : c.moves) script += m;
    EditorRun run(c.values, script);
    const std::string row = run.display().rowText(c.values.statusRow);
    EXPECT_EQ(row.substr(c.values.statusColumn - 1, 17), c.shown) << script;
    EXPECT_EQ(run.display().cell(c.values.statusRow, c.values.statusColumn).fg, 15);
  }
}

TEST_F(PixelEditorPainting, ColourLineShowsTheSwatchInTheCurrentColour) {
  for (const EditorValues* v : {&celldrawValues(), &foepaintValues()}) {
    // The swatch is drawn at the start of the pass after the key.
    EditorRun run(*v, "key b\n" + mouseIdle() + mouseIdle());
    pc::Display& d = run.display();
    EXPECT_EQ(d.rowText(v->colorRow).substr(v->colorColumn - 1, 8), "Color: \xFE");
    EXPECT_EQ(d.cell(v->colorRow, v->colorColumn).fg, 15);
    EXPECT_EQ(d.cell(v->colorRow, v->colorColumn + 7).fg, 11);
    EXPECT_EQ(d.foreground(), 15);
    // The swatch's square is drawn in the colour itself.
    int inked = 0;
    for (int y = 8 * (v->colorRow - 1); y < 8 * v->colorRow; ++y)
      for (int x = 8 * (v->colorColumn + 6); x < 8 * (v->colorColumn + 7); ++x)
        inked += d.point(x, y) == 11;
    EXPECT_GT(inked, 0);
  }
}

TEST_F(PixelEditorPainting, ArrowsStepTheColourOncePerPressAndStopAtTheEnds) {
  const EditorValues& cd = celldrawValues();
  const EditorValues& fp = foepaintValues();
  const std::string cdUp = mouseAt(10, 138, 1), cdDown = mouseAt(10, 152, 1);
  const std::string fpUp = mouseAt(170, 66, 1), fpDown = mouseAt(170, 82, 1);
  const std::string up = mouseAt(10, 138, 0);
  struct Case {
    const EditorValues& values;
    std::string script;
    int color;
  };
  const std::vector<Case> cases = {
      {cd, cdUp, 2},
      {cd, cdUp + cdUp + cdUp, 2},                     // held: one step
      {cd, cdUp + up + cdUp, 3},                       // released in between
      {cd, cdUp + mouseAt(10, 138, 3) + cdUp, 3},      // another button releases the latch
      {cd, cdUp + mouseAt(10, 138, 2) + cdUp, 3},
      {cd, cdDown + cdDown, 0},
      {cd, "key e\n" + mouseIdle() + cdUp + up + cdUp + up + cdUp, 15},  // 15 and no more
      {cd, "key 1\n" + mouseIdle() + cdDown + up + cdDown + up + cdDown, 0},
      {cd, mouseAt(10, 138, 2) + mouseAt(10, 138, 4) + mouseAt(10, 152, 3), 1},
      // A press from the grid dragged onto the arrow steps once when it arrives.
      {cd, mouseOnPixel(3, 5, 1) + mouseAt(10, 120, 1) + cdUp + cdUp, 2},
      // A press that stepped one arrow does not step the other on the way.
      {cd, cdUp + cdDown, 2},
      // The zones' edges.
      {cd, mouseAt(6, 132, 1), 2},
      {cd, mouseAt(17, 144, 1), 2},
      {cd, mouseAt(5, 138, 1), 1},
      {cd, mouseAt(18, 138, 1), 1},
      {cd, mouseAt(10, 131, 1), 1},
      {cd, mouseAt(10, 145, 1), 1},
      {cd, mouseAt(10, 147, 1), 1},
      {cd, mouseAt(6, 148, 1), 0},
      {cd, mouseAt(17, 160, 1), 0},
      {cd, mouseAt(10, 161, 1), 1},
      {fp, fpUp + fpUp, 2},
      {fp, fpDown, 0},
      {fp, mouseAt(166, 61, 1), 2},
      {fp, mouseAt(178, 72, 1), 2},
      {fp, mouseAt(179, 66, 1), 1},
      {fp, mouseAt(170, 73, 1), 1},
      {fp, mouseAt(166, 77, 1), 0},
      {fp, mouseAt(178, 88, 1), 0},
      {fp, mouseAt(170, 89, 1), 1},
      {fp, cdUp, 1},  // the other editor's arrow is nothing here
  };
  for (const Case& c : cases) {
    EditorRun run(c.values, c.script);
    EXPECT_EQ(run.editor.currentColor, c.color) << c.values.program.name << "\n" << c.script;
  }
}

TEST_F(PixelEditorPainting, PaintingDoesNotSetTheLatch) {
  // Held on the grid, then dragged onto the arrow: the arrow still takes the press once.
  EditorRun run(celldrawValues(),
                mouseOnPixel(1, 1, 1) + mouseOnPixel(1, 1, 1) + mouseAt(10, 138, 1));
  EXPECT_EQ(run.editor.currentColor, 2);
  EXPECT_EQ(run.editor.clickLatch, 1);
  EXPECT_EQ(run.editor.imageGrid(1, 1), 1);
}

TEST_F(PixelEditorPainting, ColourKeysSelectTheirColourAndOtherKeysNothing) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"0", 0},  {"5", 5},  {"9", 9},     {"a", 10},    {"A", 10}, {"c", 12}, {"C", 12},
      {"f", 15}, {"F", 15}, {"g", 1},     {"G", 1},     {"z", 1},  {"up", 1}, {"down", 1},
      {"f1", 1}, {"f10", 1}, {"space", 1}, {"enter", 1}, {"/", 1},  {":", 1}, {"`", 1},
  };
  for (const auto& [key, color] : cases) {
    EditorRun run(foepaintValues(), "key " + key + "\n" + mouseIdle());
    EXPECT_EQ(run.editor.currentColor, color) << key;
  }
}

TEST_F(PixelEditorPainting, AKeyInTheSamePassAsAnArrowWins) {
  // The key and the press arrive in one pass: the arrow steps first, the key then decides.
  EditorRun run(celldrawValues(), "key 7\n" + mouseAt(10, 138, 1));
  EXPECT_EQ(run.editor.currentColor, 7);
  EXPECT_EQ(run.editor.clickLatch, 1);
}

TEST_F(PixelEditorPainting, ReadMouseStateTakesHalfTheDriversCount) {
  for (int x : {0, 2, 24, 318, 638}) {
    std::ostringstream errors;
    auto machine = testing::replayMachine(
        "celldraw", "mouse " + std::to_string(x) + " 77 5\nkey x\n", errors);
    machine->inkey();
    const MouseState m = readMouseState(*machine);
    EXPECT_EQ(m.mouseX, x / 2);
    EXPECT_EQ(m.mouseY, 77);
    EXPECT_EQ(m.mouseButtons, 5);
  }
}

}  // namespace
}  // namespace pixel_editor
