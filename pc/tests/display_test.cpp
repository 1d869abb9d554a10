/*
 * Checks the emulated screen by drawing on a Display and reading back pixels, text cells, cursor
 * and colours. A test normally makes a Display in one video mode, performs a few operations and
 * compares the result with values worked out by hand. In graphics modes text lives twice, as
 * pixels and as a grid of character cells, and several tests check that both move, clear and copy
 * together. Text positions count from 1 and pixels from 0, so text row r covers pixel rows (r - 1)
 * * 8 to r * 8 - 1. Calls that must be refused go through failureOf, where 0 stands for no
 * failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/display.h"
#include "pc/failure.h"
#include "pc/text.h"
#include "testsupport/test_support.h"

namespace {

using testsupport::failureOf;

using pc::Display;
using pc::PutMode;
using pc::VideoMode;

// Setting the mode also gives the default colours, the full text area and a blank screen, so a
// test starts from a known state.
Display inMode(VideoMode mode) {
  Display d;
  d.setMode(mode);
  return d;
}

// The characters of a row without its trailing blanks.
std::string trimmed(const Display& d, int row) { return pc::trimRight(d.rowText(row)); }

// Counts over the whole 320 x 200 framebuffer, so a test can prove that nothing else was drawn: a
// screen of one colour gives 64000.
int countPixels(const Display& d, int color) {
  int n = 0;
  for (int i = 0; i < Display::Width * Display::Height; ++i) n += d.framebuffer()[i] == color;
  return n;
}

// Every pixel of the text cell (row, column) against the font: glyph bits in `ink`, the rest in
// `paper`.
void expectGlyph(const Display& d, int row, int column, uint8_t ch, int ink, int paper) {
  // A glyph is 8 bytes, top row first, with the highest bit at the left. Cell (3, 5), for example,
  // starts at pixel (32, 16).
  const uint8_t* glyph = &pc::font8x8()[ch * 8];
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      const int want = (glyph[dy] & (0x80 >> dx)) ? ink : paper;
      ASSERT_EQ(d.point((column - 1) * 8 + dx, (row - 1) * 8 + dy), want)
          << "cell " << row << "," << column << " pixel " << dx << "," << dy;
    }
}

// ---- text ---------------------------------------------------------------------------------------

TEST(DisplayText, DeferredWrapAndContinuation) {
  // A row that is exactly full leaves the cursor one past its last column, and the wrap waits for
  // the next character. So 40 characters and a line end finish on row 2, not row 3, without an
  // empty row between; with 41 characters the wrap has happened and the line end leads to row 3.
  struct Case {
    VideoMode mode;
    int length;
    bool endLine;
    int row, column;  // the cursor afterwards
    int rowsUsed;
  };
  const Case cases[] = {
      {VideoMode::Ega16, 39, false, 1, 40, 1}, {VideoMode::Ega16, 40, false, 1, 41, 1},
      {VideoMode::Ega16, 40, true, 2, 1, 1},   {VideoMode::Ega16, 41, false, 2, 2, 2},
      {VideoMode::Ega16, 41, true, 3, 1, 2},   {VideoMode::Vga256, 80, false, 2, 41, 2},
      {VideoMode::Text80, 80, false, 1, 81, 1}, {VideoMode::Text80, 80, true, 2, 1, 1},
      {VideoMode::Text80, 81, false, 2, 2, 2},
  };
  for (const Case& c : cases) {
    Display d = inMode(c.mode);
    std::string text;
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    d.print(text);
    if (c.endLine) d.newLine();
    EXPECT_EQ(d.cursorRow(), c.row) << c.length;
    EXPECT_EQ(d.cursorColumn(), c.column) << c.length;
    std::string shown;
    // Joining the used rows gives the text back without a gap, and the row below them must be
    // blank, so a wrap neither loses nor repeats a character.
    for (int r = 1; r <= c.rowsUsed; ++r) shown += d.rowText(r);
    EXPECT_EQ(shown.substr(0, text.size()), text);
    EXPECT_EQ(trimmed(d, c.rowsUsed + 1), "");
  }
}

TEST(DisplayText, GraphicsCellsAreOpaqueAndShadowed) {
  for (VideoMode mode : {VideoMode::Ega16, VideoMode::Vga256}) {
    Display d = inMode(mode);
    // A coloured ground shows whether a printed cell paints its paper as well: the pixels around
    // the letter must turn 0 and not stay 9.
    d.fillBox(0, 0, 319, 199, 9);
    d.setColor(14);
    d.locate(3, 5);
    d.print("A\xDB");
    expectGlyph(d, 3, 5, 'A', 14, 0);
    expectGlyph(d, 3, 6, 0xDB, 14, 0);
    EXPECT_EQ(d.point(8 * 6, 16), 9);  // the next cell is untouched
    EXPECT_EQ(d.cell(3, 5).ch, 'A');
    EXPECT_EQ(d.cell(3, 5).fg, 14);
    EXPECT_EQ(d.cell(3, 6).ch, 0xDB);
    EXPECT_EQ(d.cell(3, 7).ch, ' ');
  }
}

TEST(DisplayText, TextColourAbove15IsDrawnAs15InTheSixteenColourMode) {
  Display d = inMode(VideoMode::Ega16);
  // The colour is limited to 15 and not cut to its low four bits, which would turn 200 into 8. The
  // 256-colour mode takes 200 as it is.
  d.setColor(200);
  d.print("\xDB");
  EXPECT_EQ(d.point(0, 0), 15);
  Display v = inMode(VideoMode::Vga256);
  v.setColor(200);
  v.print("\xDB");
  EXPECT_EQ(v.point(0, 0), 200);
}

TEST(DisplayText, ScrollingTheWholeAreaMovesPixelsAndKeepsRow25) {
  Display d = inMode(VideoMode::Ega16);
  for (int r = 1; r <= 24; ++r) {
    d.locate(r, 1);
    d.print("row" + std::to_string(r));
  }
  d.locate(25, 1);
  d.print("bottom");
  // Drawn after the text, since printing paints the whole cell and would wipe the pixels out.
  d.pset(100, 23 * 8 + 3, 6);  // inside text row 24
  d.pset(100, 24 * 8 + 3, 7);  // inside text row 25
  d.locate(24, 10);
  // On row 24, the last of the scrolling area, a line end moves the contents up one row and keeps
  // the cursor on that row.
  d.newLine();
  EXPECT_EQ(d.cursorRow(), 24);
  EXPECT_EQ(d.cursorColumn(), 1);
  EXPECT_EQ(trimmed(d, 1), "row2");
  EXPECT_EQ(trimmed(d, 23), "row24");
  EXPECT_EQ(trimmed(d, 24), "");
  EXPECT_EQ(trimmed(d, 25), "bottom");
  EXPECT_EQ(d.point(100, 22 * 8 + 3), 6);  // moved up 8 pixels with its row
  EXPECT_EQ(d.point(100, 23 * 8 + 3), 0);  // the new bottom row is blank
  EXPECT_EQ(d.point(100, 24 * 8 + 3), 7);
  // The letter's pixels have moved along with its cell: row 1 now shows the "r" of "row2".
  expectGlyph(d, 1, 1, 'r', 15, 0);
}

TEST(DisplayText, EndingALineOnRow25ScrollsTheTextArea) {
  Display d = inMode(VideoMode::Text80);
  d.print("first");
  d.locate(25, 1);
  d.print("status");
  // Row 25 lies below the scrolling area, so ending a line there puts the cursor on row 24 and
  // scrolls rows 1 to 24. "first" leaves at the top and the status text stays.
  d.newLine();
  EXPECT_EQ(d.cursorRow(), 24);
  EXPECT_EQ(d.cursorColumn(), 1);
  EXPECT_EQ(trimmed(d, 1), "");
  EXPECT_EQ(trimmed(d, 25), "status");
}

TEST(DisplayText, PrintingPastTheLastCellScrollsAndContinues) {
  Display d = inMode(VideoMode::Ega16);
  // "a" fills the last cell without scrolling. "b" then forces the waiting wrap, which scrolls
  // once, so "a" ends up on row 23 and "b" starts row 24.
  d.locate(24, 40);
  d.print("ab");
  EXPECT_EQ(d.cell(23, 40).ch, 'a');
  EXPECT_EQ(d.cell(24, 1).ch, 'b');
  EXPECT_EQ(d.cursorRow(), 24);
  EXPECT_EQ(d.cursorColumn(), 2);
}

TEST(DisplayText, WindowKeepsPrintingAndScrollingInside) {
  Display d = inMode(VideoMode::Ega16);
  d.locate(19, 1);
  d.print("divider");
  d.pset(5, 18 * 8 + 1, 4);  // in row 19, above the window
  d.setTextWindow(20, 24);
  EXPECT_EQ(d.cursorRow(), 20);
  EXPECT_EQ(d.cursorColumn(), 1);
  for (int i = 1; i <= 6; ++i) d.printLine("line" + std::to_string(i));
  EXPECT_EQ(trimmed(d, 19), "divider");
  EXPECT_EQ(d.point(5, 18 * 8 + 1), 4);
  for (int r = 20; r <= 23; ++r) EXPECT_EQ(trimmed(d, r), "line" + std::to_string(r - 17)) << r;
  EXPECT_EQ(trimmed(d, 24), "");
  EXPECT_EQ(d.cursorRow(), 24);
  expectGlyph(d, 20, 1, 'l', 15, 0);

  // A long message continues on the next row and scrolls inside the window.
  d.print(std::string(40, 'x') + "tail");
  EXPECT_EQ(trimmed(d, 23), std::string(40, 'x'));
  EXPECT_EQ(trimmed(d, 24), "tail");
  EXPECT_EQ(trimmed(d, 19), "divider");

  d.resetTextWindow();
  // With the window gone, a line end on row 24 scrolls rows 1 to 24 again and carries the divider
  // from 19 to 18.
  d.locate(24, 1);
  d.newLine();
  EXPECT_EQ(trimmed(d, 18), "divider");  // the whole area scrolls again
}

TEST(DisplayText, FourLinesOf40BlanksClearTheMessageWindow) {
  Display d = inMode(VideoMode::Ega16);
  d.fillBox(0, 0, 319, 199, 2);
  d.setTextWindow(21, 24);
  // Blanks are opaque, so 40 of them paint a full row in colour 0. The last line end scrolls the
  // window once more, which must bring in a blank row and nothing from outside it. Rows 21 to 24
  // are pixel rows 160 to 191.
  for (int i = 0; i < 4; ++i) d.printLine(std::string(40, ' '));
  d.locate(21, 1);
  for (int y = 160; y < 192; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(d.point(x, y), 0) << x << "," << y;
  EXPECT_EQ(d.point(0, 159), 2);
  EXPECT_EQ(d.point(0, 192), 2);
}

TEST(DisplayText, CursorPlacementFailures) {
  // The column limit follows the mode, 40 or 80. Row 25 can be reached although it does not
  // scroll.
  struct Case {
    VideoMode mode;
    int row, column, failure;
  };
  const Case cases[] = {
      {VideoMode::Ega16, 1, 0, 5},  {VideoMode::Ega16, 0, 1, 5},   {VideoMode::Ega16, 26, 1, 5},
      {VideoMode::Ega16, 1, 41, 5}, {VideoMode::Ega16, 25, 40, 0}, {VideoMode::Vga256, 1, 41, 5},
      {VideoMode::Text80, 1, 80, 0}, {VideoMode::Text80, 1, 81, 5}, {VideoMode::Text80, 25, 1, 0},
  };
  for (const Case& c : cases) {
    Display d = inMode(c.mode);
    EXPECT_EQ(failureOf([&] { d.locate(c.row, c.column); }), c.failure) << c.row << "," << c.column;
  }
  Display d = inMode(VideoMode::Ega16);
  // A window is refused when it starts above row 1, ends before it starts, or reaches past row 25.
  EXPECT_EQ(failureOf([&] { d.setTextWindow(0, 5); }), 5);
  EXPECT_EQ(failureOf([&] { d.setTextWindow(10, 9); }), 5);
  EXPECT_EQ(failureOf([&] { d.setTextWindow(1, 26); }), 5);
}

TEST(DisplayText, ClsClearsTheScreenOrTheWindow) {
  Display d = inMode(VideoMode::Ega16);
  d.fillBox(0, 0, 319, 199, 3);
  d.locate(10, 10);
  d.print("x");
  d.cls();
  // Without a window the whole screen is cleared, row 25 included, and the cursor goes home.
  EXPECT_EQ(countPixels(d, 0), 64000);
  EXPECT_EQ(trimmed(d, 10), "");
  EXPECT_EQ(d.cursorRow(), 1);
  EXPECT_EQ(d.cursorColumn(), 1);

  d.fillBox(0, 0, 319, 199, 3);
  d.locate(5, 1);
  d.print("keep");
  d.setTextWindow(20, 24);
  d.print("gone");
  // With a window on rows 20 to 24 just pixel rows 152 to 191 are cleared. The checks below sit on
  // both sides of each edge, and the cursor goes to the window's first row.
  d.cls();
  EXPECT_EQ(trimmed(d, 5), "keep");
  EXPECT_EQ(trimmed(d, 20), "");
  EXPECT_EQ(d.point(0, 19 * 8 - 1), 3);
  EXPECT_EQ(d.point(0, 19 * 8), 0);
  EXPECT_EQ(d.point(0, 24 * 8 - 1), 0);
  EXPECT_EQ(d.point(0, 24 * 8), 3);
  EXPECT_EQ(d.cursorRow(), 20);
}

TEST(DisplayText, SetModeResetsColoursWindowAndScreen) {
  // Changes colours, window, pixels and text together, so that one mode change has to undo them
  // all.
  Display d = inMode(VideoMode::Ega16);
  d.setColor(12, 4);
  d.setTextWindow(20, 24);
  d.pset(1, 1, 9);
  d.print("x");
  d.setMode(VideoMode::Vga256);
  EXPECT_EQ(d.foreground(), 15);
  EXPECT_EQ(d.background(), 0);
  EXPECT_EQ(d.point(1, 1), 0);
  EXPECT_EQ(trimmed(d, 20), "");
  EXPECT_EQ(d.cursorRow(), 1);
  d.locate(24, 1);
  d.print("y");
  d.newLine();
  EXPECT_EQ(trimmed(d, 23), "y");  // the window is the whole area again
  d.setMode(VideoMode::Text80);
  // The default foreground depends on the mode: 7 in the 80-column text mode, 15 in the 256-colour
  // mode above.
  EXPECT_EQ(d.foreground(), 7);
  EXPECT_EQ(d.columns(), 80);
}

// Turns the calls into one list of strings, so a single comparison checks their order as well as
// their contents. The text is copied because a string_view does not own its characters.
struct RecordingSink : pc::TextSink {
  std::vector<std::string> calls;
  void textWritten(std::string_view cp437, int fg, int bg) override {
    calls.push_back("text " + std::string(cp437) + " " + std::to_string(fg) + "/" + std::to_string(bg));
  }
  void lineEnded() override { calls.push_back("end"); }
  void screenCleared() override { calls.push_back("clear"); }
  void cursorPlaced(int row, int column) override {
    calls.push_back("at " + std::to_string(row) + "," + std::to_string(column));
  }
};

TEST(DisplayText, TextSinkSeesTextModeOutputOnly) {
  Display d;
  RecordingSink sink;
  d.setTextSink(&sink);
  // Reported before a mode is set, with colours 7/0: a new Display starts in a text mode.
  d.print("hi");
  d.setMode(VideoMode::Text80);
  d.setColor(14, 1);
  d.locate(3, 5);
  // From column 5 there is room for 76 characters up to column 80. The sink therefore gets the
  // text in two pieces with a line end between them, and need not know about wrapping.
  d.print(std::string(76, 'a') + "bcd");
  d.newLine();
  d.cls();
  // From here until the next text mode nothing is reported, neither the change of mode nor the
  // printing and clearing in it.
  d.setMode(VideoMode::Ega16);
  d.print("unseen");
  d.cls();
  // This mode makes the cells blank but sends no "clear", unlike the change to Text80 above.
  d.setMode(VideoMode::TextAsFound);
  EXPECT_EQ(d.rowText(1), std::string(80, ' '));
  const std::vector<std::string> expected = {
      "text hi 7/0", "clear", "at 3,5", "text " + std::string(76, 'a') + " 14/1", "end",
      "text bcd 14/1", "end", "clear"};
  EXPECT_EQ(sink.calls, expected);
}

// ---- pixels -------------------------------------------------------------------------------------

TEST(DisplayPixels, StoredValuesAndOffScreenPixels) {
  // The sixteen-colour mode stores any value outside 0 to 15 as 15, negative ones too. The
  // 256-colour mode keeps the low eight bits, so -1 gives 255 and 256 gives 0.
  struct Case {
    VideoMode mode;
    int value, stored;
  };
  const Case cases[] = {{VideoMode::Ega16, 7, 7},    {VideoMode::Ega16, 15, 15},
                        {VideoMode::Ega16, 16, 15},  {VideoMode::Ega16, 255, 15},
                        {VideoMode::Ega16, -96, 15}, {VideoMode::Vga256, 200, 200},
                        {VideoMode::Vga256, -1, 255}, {VideoMode::Vga256, 256, 0}};
  for (const Case& c : cases) {
    Display d = inMode(c.mode);
    d.pset(319, 199, c.value);
    EXPECT_EQ(d.point(319, 199), c.stored) << c.value;
  }
  // Drawing off the screen is ignored and reading there gives -1, which no stored pixel can be.
  // The count afterwards shows that no stray write wrapped into a neighbouring row.
  Display d = inMode(VideoMode::Ega16);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {320, 0}, {0, 200}, {400, 10}}) {
    d.pset(x, y, 15);
    EXPECT_EQ(d.point(x, y), -1);
  }
  EXPECT_EQ(countPixels(d, 0), 64000);
  Display t = inMode(VideoMode::Text80);
  // A text mode has no pixels to set, so the call fails even for a position that would be on the
  // screen.
  EXPECT_EQ(failureOf([&] { t.pset(0, 0, 1); }), 5);
}

TEST(DisplayPixels, LinesAndBoxes) {
  Display d = inMode(VideoMode::Ega16);
  // The step down falls in the middle of the line, giving two pixels on each row.
  d.line(0, 0, 3, 1, 2);
  EXPECT_EQ(countPixels(d, 2), 4);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}) EXPECT_EQ(d.point(x, y), 2);
  d.line(50, 60, 40, 50, 3);  // drawn backwards, both ends included
  EXPECT_EQ(countPixels(d, 3), 11);
  EXPECT_EQ(d.point(40, 50), 3);
  EXPECT_EQ(d.point(50, 60), 3);
  d.line(-100, 199, 500, 199, 4);  // clipped to the screen
  EXPECT_EQ(countPixels(d, 4), 320);

  // The corners span 5 columns and 4 rows, so the outline has 2 * 5 + 2 * 2 = 14 pixels and the
  // inside stays 0. The filled box below has the same size and covers 5 * 4 = 20.
  d.box(14, 13, 10, 10, 5);  // corners in either order
  EXPECT_EQ(countPixels(d, 5), 14);
  EXPECT_EQ(d.point(12, 11), 0);
  d.fillBox(100, 100, 104, 103, 6);
  EXPECT_EQ(countPixels(d, 6), 20);
  // Clipped to the 2 x 2 pixels at the top left corner.
  d.fillBox(-5, -5, 1, 1, 7);
  EXPECT_EQ(countPixels(d, 7), 4);
  // Clipping has a limit: 40000 is beyond a signed 16-bit number's 32767 and fails with 6, while
  // the 500 above was just cut off at the edge.
  EXPECT_EQ(failureOf([&] { d.line(0, 0, 40000, 0, 1); }), 6);
}

TEST(DisplayPixels, CircleHasTheFiveSixthsAspectAndIsClosed) {
  // ry is five sixths of r rounded to the nearest whole: 48 gives 40, 23 gives 19 (from 19.2) and
  // 3 gives 3 (from 2.5).
  struct Case {
    int cx, cy, r, ry;
  };
  // The engine's two intro circles and a small one.
  const Case cases[] = {{85, 141, 48, 40}, {243, 51, 23, 19}, {160, 100, 3, 3}};
  for (const Case& c : cases) {
    Display d = inMode(VideoMode::Ega16);
    d.circle(c.cx, c.cy, c.r, 5);
    EXPECT_EQ(d.point(c.cx - c.r, c.cy), 5);
    EXPECT_EQ(d.point(c.cx + c.r, c.cy), 5);
    EXPECT_EQ(d.point(c.cx, c.cy - c.ry), 5);
    EXPECT_EQ(d.point(c.cx, c.cy + c.ry), 5);
    EXPECT_EQ(d.point(c.cx, c.cy - c.ry - 1), 0);
    EXPECT_EQ(d.point(c.cx + c.r + 1, c.cy), 0);
    // Filled inside up to the outline: nothing leaks past the outline's bounding box.
    d.paint(c.cx, c.cy, 13, 5);
    EXPECT_EQ(d.point(c.cx, c.cy), 13);
    EXPECT_EQ(d.point(c.cx + c.r - 1, c.cy), 13);
    // A single gap in the outline would let the fill run out over the screen, so this also tests
    // that the circle is closed.
    int leaked = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (d.point(x, y) == 13 && (std::abs(x - c.cx) >= c.r || std::abs(y - c.cy) >= c.ry))
          ++leaked;
    EXPECT_EQ(leaked, 0) << c.r;
    // Together the three colours account for every pixel, so nothing was drawn in a fourth.
    EXPECT_EQ(countPixels(d, 0) + countPixels(d, 5) + countPixels(d, 13), 64000);
  }
  Display d = inMode(VideoMode::Ega16);
  // A radius of 0 draws the centre alone. The count stays at 1 after the huge circle, whose
  // outline passes wholly outside the screen and must not be clamped to its edges.
  d.circle(10, 10, 0, 4);
  EXPECT_EQ(countPixels(d, 4), 1);
  d.circle(160, 100, 1000, 4);  // larger than the screen: nothing of it is visible
  EXPECT_EQ(countPixels(d, 4), 1);
}

TEST(DisplayPixels, PaintFillsTheWholeScreenAndStopsAtTheBorder) {
  Display d = inMode(VideoMode::Ega16);
  // No pixel has the border colour, so the fill has to spread from the last corner across all
  // 64000 pixels.
  d.paint(319, 199, 3, 15);
  EXPECT_EQ(countPixels(d, 3), 64000);

  // A border splitting the screen in two; pixels of other colours inside are filled over.
  Display s = inMode(VideoMode::Vga256);
  // The line leaves columns 0 to 99 on the left, 100 * 200 pixels. Just the border colour stops
  // the fill, so the pixel of colour 9 is painted over, and the right side keeps its 0.
  s.line(100, 0, 100, 199, 40);
  s.pset(20, 20, 9);
  s.paint(0, 0, 41, 40);
  EXPECT_EQ(countPixels(s, 41), 100 * 200);
  EXPECT_EQ(s.point(20, 20), 41);
  EXPECT_EQ(s.point(101, 0), 0);
  s.paint(100, 5, 42, 40);  // starting on the border does nothing
  EXPECT_EQ(countPixels(s, 42), 0);
  s.paint(-1, 5, 42, 40);  // nor does starting off the screen
  EXPECT_EQ(countPixels(s, 42), 0);
}

// ---- screen images ------------------------------------------------------------------------------

TEST(DisplayImages, CombiningRules) {
  // Combining works bit by bit on the stored values: 6 is 0110 and 12 is 1100, so exclusive-or
  // gives 1010 = 10 and "and" gives 0100 = 4. In the sixteen-colour mode an image value keeps its
  // low four bits, so 200 is put as 8, whereas pset would store 15.
  struct Case {
    VideoMode mode;
    PutMode put;
    int screen, image, result;
  };
  const Case cases[] = {
      {VideoMode::Ega16, PutMode::Replace, 6, 9, 9},  {VideoMode::Ega16, PutMode::Xor, 6, 12, 10},
      {VideoMode::Ega16, PutMode::And, 6, 12, 4},     {VideoMode::Ega16, PutMode::Or, 6, 9, 15},
      {VideoMode::Ega16, PutMode::Replace, 6, 200, 8}, {VideoMode::Vga256, PutMode::Xor, 200, 55, 255},
      {VideoMode::Vga256, PutMode::And, 200, 127, 72}, {VideoMode::Vga256, PutMode::Or, 1, 128, 129},
  };
  for (const Case& c : cases) {
    Display d = inMode(c.mode);
    d.pset(50, 60, c.screen);
    d.pset(51, 60, c.screen);
    pc::ScreenImage image{1, 1, {static_cast<uint8_t>(c.image)}};
    d.put(50, 60, image, c.put);
    EXPECT_EQ(d.point(50, 60), c.result) << c.screen << " " << c.image;
    EXPECT_EQ(d.point(51, 60), c.screen);
  }
}

TEST(DisplayImages, SpriteRuleKeepsColourZeroTransparent) {
  Display d = inMode(VideoMode::Ega16);
  const int sprite[4] = {0, 15, 3, 0};  // a 2 x 2 sprite
  for (int i = 0; i < 4; ++i) d.pset(i % 2, i / 2, sprite[i]);
  const pc::ScreenImage image = d.capture(0, 0, 1, 1);
  d.cls();
  // The mask has 255 where the sprite is transparent, stored as 15 in this mode, and the sprite's
  // own colour elsewhere.
  for (int i = 0; i < 4; ++i) d.pset(i % 2, i / 2, sprite[i] == 0 ? 255 : sprite[i]);
  // The corners are given in reverse, which must not mirror or turn the captured image.
  const pc::ScreenImage mask = d.capture(1, 1, 0, 0);
  const int backdrop = 10;
  d.fillBox(0, 0, 319, 199, backdrop);
  // Transparent pixel: 10 and 15 is 10, then 10 or 0 is 10, the backdrop. Pixel of colour 3: 10
  // and 3 is 2, then 2 or 3 is 3, the sprite.
  d.put(304, 184, mask, PutMode::And);
  d.put(304, 184, image, PutMode::Or);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(d.point(304 + i % 2, 184 + i / 2), sprite[i] == 0 ? backdrop : sprite[i]) << i;
  EXPECT_EQ(d.point(303, 184), backdrop);
}

TEST(DisplayImages, CaptureAndPutMustStayOnTheScreen) {
  Display d = inMode(VideoMode::Ega16);
  // Both corners belong to the image, so 0 to 15 makes 16 pixels. At (304, 184) it ends exactly at
  // 320 and 200; one pixel further is refused, since put and capture do not clip as the drawing
  // calls do.
  const pc::ScreenImage tile = d.capture(0, 0, 15, 15);
  EXPECT_EQ(tile.width, 16);
  EXPECT_EQ(tile.height, 16);
  EXPECT_EQ(failureOf([&] { d.capture(310, 0, 320, 5); }), 5);
  EXPECT_EQ(failureOf([&] { d.capture(-1, 0, 5, 5); }), 5);
  EXPECT_EQ(failureOf([&] { d.put(304, 184, tile, PutMode::Replace); }), 0);
  EXPECT_EQ(failureOf([&] { d.put(305, 0, tile, PutMode::Replace); }), 5);
  EXPECT_EQ(failureOf([&] { d.put(0, 185, tile, PutMode::Replace); }), 5);
  EXPECT_EQ(failureOf([&] { d.put(-1, 0, tile, PutMode::Replace); }), 5);
  // Claims 16 pixels but carries 3, so the sizes have to be compared before anything is read.
  const pc::ScreenImage broken{4, 4, std::vector<uint8_t>(3)};
  EXPECT_EQ(failureOf([&] { d.put(0, 0, broken, PutMode::Replace); }), 5);
  Display t = inMode(VideoMode::Text80);
  EXPECT_EQ(failureOf([&] { t.capture(0, 0, 1, 1); }), 5);
}

TEST(DisplayImages, PageCopy) {
  Display d = inMode(VideoMode::Ega16);
  d.fillBox(0, 0, 159, 199, 2);
  // Page 1 serves as a store: the map is saved there, the sprite is drawn on the shown page 0, and
  // copying back takes the sprite away.
  d.copyPage(0, 1);
  d.pset(300, 5, 9);  // the sprite drawn over the map
  d.copyPage(1, 0);
  EXPECT_EQ(d.point(300, 5), 0);
  EXPECT_EQ(countPixels(d, 2), 160 * 200);
  d.cls();  // clears the shown page only
  d.copyPage(1, 0);
  EXPECT_EQ(countPixels(d, 2), 160 * 200);
  // The sixteen-colour mode has pages 0 and 1. The 256-colour mode below refuses even page 1.
  EXPECT_EQ(failureOf([&] { d.copyPage(0, 2); }), 5);
  EXPECT_EQ(failureOf([&] { d.copyPage(-1, 0); }), 5);
  Display v = inMode(VideoMode::Vga256);
  EXPECT_EQ(failureOf([&] { v.copyPage(0, 1); }), 5);
}

TEST(DisplayImages, PageCopyCarriesTheTextThePixelsShow) {
  Display d = inMode(VideoMode::Ega16);
  d.locate(3, 1);
  d.print("kept");
  d.copyPage(0, 1);
  d.locate(21, 1);
  d.print("message over the map");
  // The cells must come back with the pixels; otherwise row 21 would still read as the message
  // although the screen no longer shows it.
  d.copyPage(1, 0);
  EXPECT_EQ(d.rowText(3).substr(0, 4), "kept");
  EXPECT_EQ(d.rowText(21), std::string(40, ' '));
}

// Builds the picture format: two 16-bit numbers, low byte first, then one byte per pixel. The
// first is the width in bits, so 3 pixels are stored as 24 and 320 as 2560, bytes 00 0A; the
// second is the height in rows.
std::string blockPicture(int width, int height, const std::vector<uint8_t>& pixels) {
  std::string p;
  p += static_cast<char>((width * 8) & 0xFF);
  p += static_cast<char>((width * 8) >> 8);
  p += static_cast<char>(height & 0xFF);
  p += static_cast<char>(height >> 8);
  p.append(pixels.begin(), pixels.end());
  return p;
}

TEST(DisplayImages, BlockPictures) {
  Display d = inMode(VideoMode::Vga256);
  const std::string picture = blockPicture(3, 2, {1, 2, 3, 200, 5, 6});
  // No rule is given, so the default exclusive-or applies; on a blank screen that shows the
  // picture's own values.
  d.putBlockPicture(1, 1, picture);
  const int expected[2][4] = {{0, 1, 2, 3}, {0, 200, 5, 6}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.point(x, y + 1), expected[y][x]) << x << "," << y;
  d.putBlockPicture(1, 1, picture);  // exclusive-or: a second put takes it away
  EXPECT_EQ(countPixels(d, 0), 64000);
  // The furthest place that fits: 317 + 3 = 320 and 198 + 2 = 200.
  d.putBlockPicture(317, 198, picture, PutMode::Replace);
  EXPECT_EQ(d.point(319, 199), 6);

  // A full-width picture fits at x = 0 and nowhere else. The other refusals are one row too many,
  // fewer pixels than the header promises, and a header cut off after two bytes.
  const std::vector<uint8_t> wide(320 * 1, 7);
  EXPECT_EQ(failureOf([&] { d.putBlockPicture(1, 1, blockPicture(320, 1, wide)); }), 5);
  EXPECT_EQ(failureOf([&] { d.putBlockPicture(0, 0, blockPicture(320, 1, wide)); }), 0);
  EXPECT_EQ(failureOf([&] { d.putBlockPicture(0, 199, blockPicture(1, 2, {1, 2})); }), 5);
  EXPECT_EQ(failureOf([&] { d.putBlockPicture(0, 0, blockPicture(4, 4, {1, 2, 3})); }), 5);
  EXPECT_EQ(failureOf([&] { d.putBlockPicture(0, 0, std::string("\x08\x00", 2)); }), 5);
  Display e = inMode(VideoMode::Ega16);
  EXPECT_EQ(failureOf([&] { e.putBlockPicture(0, 0, picture); }), 5);
}

TEST(DisplayImages, PokeVideoWritesTheSegment) {
  Display d = inMode(VideoMode::Vga256);
  // The offset is y * 320 + x, here 1607 for (7, 5). The value keeps its low byte, so 0x1FF is
  // stored as 255.
  d.pokeVideo(5 * 320 + 7, 0x1FF);
  EXPECT_EQ(d.point(7, 5), 255);
  d.pokeVideo(63999, 42);
  EXPECT_EQ(d.point(319, 199), 42);
  // Offsets 64000 to 65535 are accepted but change no pixel; outside the 64 KB segment the call
  // fails.
  d.pokeVideo(64000, 9);  // the unseen rest of the segment
  d.pokeVideo(65535, 9);
  EXPECT_EQ(countPixels(d, 9), 0);
  EXPECT_EQ(failureOf([&] { d.pokeVideo(65536, 1); }), 5);
  EXPECT_EQ(failureOf([&] { d.pokeVideo(-1, 1); }), 5);
}

// ---- colours ------------------------------------------------------------------------------------

TEST(DisplayColours, BackgroundRemapsColourZeroInTheSixteenColourMode) {
  Display d = inMode(VideoMode::Ega16);
  d.pset(0, 0, 4);
  // The generation must grow although no stored pixel changes, since the colour shown for 0 does
  // and the picture looks different.
  const uint64_t before = d.generation();
  d.setColor(12, 4);
  EXPECT_GT(d.generation(), before);
  const pc::Rgb red = pc::standardColor(4);
  EXPECT_EQ(d.shownColor(0).r, red.r);
  EXPECT_EQ(d.shownColor(0).g, red.g);
  EXPECT_EQ(d.shownColor(0).b, red.b);
  EXPECT_EQ(d.point(0, 0), 4);
  EXPECT_EQ(d.point(1, 0), 0);  // stored values stay; only what colour 0 shows changes
  EXPECT_EQ(d.shownColor(1).b, pc::standardColor(1).b);
  d.setColor(15, 0);
  EXPECT_EQ(d.shownColor(0).r, 0);
}

TEST(DisplayColours, StandardAndDefaultPalettes) {
  // The scaling is value * 255 / 63 with the fraction dropped: 28 gives 113 (from 113.3) and 16
  // gives 64 (from 64.8).
  struct Case {
    int index;
    pc::Rgb rgb;
  };
  // 6-bit DAC values scaled to 8 bits: 0x15 -> 85, 0x2A -> 170, 0x3F -> 255.
  const Case cases[] = {
      {6, {170, 85, 0}},   {9, {85, 85, 255}},   {15, {255, 255, 255}}, {16, {0, 0, 0}},
      {31, {255, 255, 255}}, {32, {0, 0, 255}}, {40, {255, 0, 0}},     {127, {0, 28, 113}},
      {247, {44, 48, 64}}, {248, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const pc::Rgb got = pc::defaultVgaColor(c.index);
    EXPECT_EQ(got.r, c.rgb.r) << c.index;
    EXPECT_EQ(got.g, c.rgb.g) << c.index;
    EXPECT_EQ(got.b, c.rgb.b) << c.index;
  }
  Display v = inMode(VideoMode::Vga256);
  // A display in the 256-colour mode starts with this palette in use.
  EXPECT_EQ(v.shownColor(127).b, 113);
}

// ---- characters ---------------------------------------------------------------------------------

TEST(Cp437, BoxCharactersBothWays) {
  const std::string cp437 = "\xDA\xC4\xBF\xB3\xC6\xCD\xB5\xC0\xD9\xC9\xBB\xC8\xBC\xBA\x10\xFE\x18\x19";
  const std::string utf8 = "┌─┐│╞═╡└┘╔╗╚╝║►■↑↓";
  EXPECT_EQ(pc::cp437ToUtf8(cp437), utf8);
  EXPECT_EQ(pc::utf8ToCp437(utf8), cp437);
  // Codes below 32 and 127 become the symbols the screen shows for them, and code 0 becomes a
  // blank.
  EXPECT_EQ(pc::cp437ToUtf8(std::string("a\0\x01\x7F", 4)), "a ☺⌂");
}

TEST(Cp437, EveryCodeRoundTripsAndBadUtf8BecomesQuestionMarks) {
  std::string all;
  // Starts at 1 because code 0 turns into a blank and so cannot come back as itself.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(pc::utf8ToCp437(pc::cp437ToUtf8(all)), all);
  EXPECT_EQ(pc::utf8ToCp437("\t\r"), "\t\r");  // typed control keys stay themselves
  // A sequence cut short gives one question mark in all. Stray bytes, as on the next line, give
  // one each, and so does a valid character that the code page lacks.
  EXPECT_EQ(pc::utf8ToCp437("a\xE2\x94"), "a?");
  EXPECT_EQ(pc::utf8ToCp437("\x80z\xFF"), "?z?");
  EXPECT_EQ(pc::utf8ToCp437("€"), "?");
}

TEST(Font, EveryGlyphIsItsOwnExceptTheBlanks) {
  const auto& font = pc::font8x8();
  // insert reports false for a glyph already in the set, which finds two codes with the same
  // picture. The blanks 0, 32 and 255 are kept out because they do share one.
  std::set<std::string> seen;
  for (int c = 0; c < 256; ++c) {
    const std::string glyph(reinterpret_cast<const char*>(&font[c * 8]), 8);
    const bool blank = glyph == std::string(8, '\0');
    EXPECT_EQ(blank, c == 0 || c == 32 || c == 255) << c;
    if (!blank) {
      EXPECT_TRUE(seen.insert(glyph).second) << "glyph " << c << " repeats another";
    }
  }
  // Code 219 is the solid block, with all 64 bits set. The tests above that print "\xDB" and read
  // one pixel for the text colour depend on that.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&font[219 * 8]), 8), std::string(8, '\xFF'));
}

}  // namespace
