#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/display.h"
#include "pc/text_screen.h"

namespace {

using pc::Display;
using pc::TextScreen;
using pc::TextScreenView;
using pc::VideoMode;

constexpr int H = TextScreen::CellHeight;

std::vector<uint8_t> picture(const Display& d, const TextScreenView& view = {}) {
  std::vector<uint8_t> pixels(TextScreen::Width * TextScreen::Height, 0xEE);
  pc::drawTextScreen(d, view, pixels.data(), TextScreen::Width);
  return pixels;
}

int at(const std::vector<uint8_t>& p, int x, int y) { return p[y * TextScreen::Width + x]; }

// Every pixel of cell (row, column) against the 8 x 16 glyph: its bits in `ink`, the rest in
// `paper`; pixel rows in `inkRows` (a cursor) all in `ink`.
void expectCell(const std::vector<uint8_t>& p, int row, int column, uint8_t ch, int ink, int paper,
                std::set<int> inkRows = {}) {
  const uint8_t* glyph = &pc::font8x16()[ch * H];
  for (int dy = 0; dy < H; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      const bool lit = inkRows.count(dy) || (glyph[dy] & (0x80 >> dx));
      ASSERT_EQ(at(p, (column - 1) * 8 + dx, (row - 1) * H + dy), lit ? ink : paper)
          << "cell " << row << "," << column << " pixel " << dx << "," << dy;
    }
}

Display textScreen() {
  Display d;
  d.setMode(VideoMode::Text80);
  return d;
}

// ---- the font ----------------------------------------------------------------------------------

TEST(Font8x16, EveryGlyphIsItsOwnExceptTheBlanks) {
  const auto& font = pc::font8x16();
  std::set<std::string> seen;
  for (int c = 0; c < 256; ++c) {
    const std::string glyph(reinterpret_cast<const char*>(&font[c * H]), H);
    const bool blank = glyph == std::string(H, '\0');
    EXPECT_EQ(blank, c == 0 || c == 32 || c == 255) << c;
    if (!blank) {
      EXPECT_TRUE(seen.insert(glyph).second) << "glyph " << c << " repeats another";
    }
  }
}

TEST(Font8x16, BlockElementsFillTheirPartOfTheCell) {
  const auto& font = pc::font8x16();
  struct Case {
    int code;
    uint8_t top, bottom;  // every row of the upper half, of the lower half
  };
  const Case cases[] = {{219, 0xFF, 0xFF}, {220, 0x00, 0xFF}, {221, 0xF0, 0xF0},
                        {222, 0x0F, 0x0F}, {223, 0xFF, 0x00}};
  for (const Case& c : cases)
    for (int dy = 0; dy < H; ++dy)
      EXPECT_EQ(font[c.code * H + dy], dy < H / 2 ? c.top : c.bottom) << c.code << " row " << dy;
}

// The pixels on one edge of a glyph, as a bit mask along that edge.
enum Edge { North, East, South, West };
uint32_t edge(const uint8_t* glyph, int height, Edge e) {
  uint32_t bits = 0;
  for (int i = 0; i < (e == North || e == South ? 8 : height); ++i) {
    bool lit = false;
    switch (e) {
      case North: lit = glyph[0] & (0x80 >> i); break;
      case South: lit = glyph[height - 1] & (0x80 >> i); break;
      case West: lit = glyph[i] & 0x80; break;
      case East: lit = glyph[i] & 0x01; break;
    }
    bits |= uint32_t{lit} << i;
  }
  return bits;
}

// Box-drawing characters join up when every arm reaches its edge with the strokes of the plain
// line of its weight (single or double), and no glyph leaves pixels on an edge without an arm.
// Both fonts are held to it: the 8 x 8 one in the graphics modes, the 8 x 16 one in text.
void expectBoxLinesJoin(const uint8_t* font, int height) {
  // Arms north, east, south, west: 0 none, 1 single, 2 double.
  const std::pair<int, const char*> arms[] = {
      {179, "1010"}, {180, "1011"}, {181, "1012"}, {182, "2021"}, {183, "0021"}, {184, "0012"},
      {185, "2022"}, {186, "2020"}, {187, "0022"}, {188, "2002"}, {189, "2001"}, {190, "1002"},
      {191, "0011"}, {192, "1100"}, {193, "1101"}, {194, "0111"}, {195, "1110"}, {196, "0101"},
      {197, "1111"}, {198, "1210"}, {199, "2120"}, {200, "2200"}, {201, "0220"}, {202, "2202"},
      {203, "0222"}, {204, "2220"}, {205, "0202"}, {206, "2222"}, {207, "1202"}, {208, "2101"},
      {209, "0212"}, {210, "0121"}, {211, "2100"}, {212, "1200"}, {213, "0210"}, {214, "0120"},
      {215, "2121"}, {216, "1212"}, {217, "1001"}, {218, "0110"},
  };
  const auto glyph = [&](int code) { return font + code * height; };
  // The plain lines: vertical single and double, horizontal single and double.
  const int vertical[3] = {0, 179, 186}, horizontal[3] = {0, 196, 205};
  for (int w = 1; w <= 2; ++w) {
    EXPECT_NE(edge(glyph(vertical[w]), height, North), 0u);
    EXPECT_EQ(edge(glyph(vertical[w]), height, North), edge(glyph(vertical[w]), height, South));
    EXPECT_NE(edge(glyph(horizontal[w]), height, West), 0u);
    EXPECT_EQ(edge(glyph(horizontal[w]), height, West), edge(glyph(horizontal[w]), height, East));
  }
  for (const auto& [code, arm] : arms) {
    for (Edge e : {North, East, South, West}) {
      const int weight = arm[e] - '0';
      const int line = e == North || e == South ? vertical[weight] : horizontal[weight];
      const uint32_t want = weight == 0 ? 0 : edge(glyph(line), height, e);
      EXPECT_EQ(edge(glyph(code), height, e), want)
          << "glyph " << code << " (" << height << " rows), edge " << "NESW"[e];
    }
  }
}

TEST(Font8x16, BoxDrawingCharactersJoinUp) { expectBoxLinesJoin(pc::font8x16().data(), H); }

TEST(Font8x8, BoxDrawingCharactersJoinUp) { expectBoxLinesJoin(pc::font8x8().data(), 8); }

// ---- the picture -------------------------------------------------------------------------------

TEST(TextScreenPicture, CellsInTheirColoursAtExactPixels) {
  struct Case {
    int row, column;
    const char* text;
    int fg, bg;
  };
  const Case cases[] = {
      {1, 1, "A", 7, 0},         {12, 40, "g", 14, 1},  {3, 79, "\xC9\xCD", 15, 4},
      {24, 1, "Z", 0, 7},        {25, 80, "\xDB", 10, 0},
      {7, 20, "q", 9 + 32, 3},  // a colour number above 31 keeps its low bits, as the terminal does
  };
  Display d = textScreen();
  for (const Case& c : cases) {
    d.locate(c.row, c.column);
    d.setColor(c.fg, c.bg);
    d.print(c.text);
  }
  const auto p = picture(d);
  for (const Case& c : cases)
    for (int i = 0; c.text[i] != 0; ++i)
      expectCell(p, c.row, c.column + i, static_cast<uint8_t>(c.text[i]), c.fg & 15, c.bg);
  // The cells land where the 640 x 400 picture has them: the full block of (25, 80) is its
  // bottom right 8 x 16 pixels, and the cells never printed are black.
  EXPECT_EQ(at(p, 632, 384), 10);
  EXPECT_EQ(at(p, 639, 399), 10);
  EXPECT_EQ(at(p, 631, 399), 0);
  EXPECT_EQ(at(p, 639, 383), 0);
  expectCell(p, 2, 2, ' ', 7, 0);
}

TEST(TextScreenPicture, ClearingInABackgroundColourFillsThePicture) {
  Display d = textScreen();
  d.setColor(7, 1);
  d.cls();
  const auto p = picture(d);
  for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i], 1) << "pixel " << i;
}

TEST(TextScreenPicture, BlinkingCharactersShowInTheFirstHalfOfTheirCycle) {
  Display d = textScreen();
  d.setColor(4 + 16, 2);
  d.print("X");
  d.setColor(4, 2);
  d.print("Y");
  const std::pair<uint32_t, bool> frames[] = {{0, true},   {15, true}, {16, false},
                                              {31, false}, {32, true}, {50, false}};
  for (const auto& [frame, shown] : frames) {
    SCOPED_TRACE(frame);
    TextScreenView view;
    view.frame = frame;
    const auto p = picture(d, view);
    expectCell(p, 1, 1, shown ? 'X' : ' ', 4, 2);
    expectCell(p, 1, 2, 'Y', 4, 2);
  }
}

TEST(TextScreenPicture, CursorIsAnUnderlineInTheCellsColourThatBlinks) {
  Display d = textScreen();
  d.setColor(14, 1);
  d.locate(5, 10);
  d.print("ab");
  d.locate(5, 10);  // the cursor back over the 'a'
  struct Case {
    bool shown;
    uint32_t frame;
    bool drawn;
  };
  const Case cases[] = {{false, 0, false}, {true, 0, true},  {true, 7, true},
                        {true, 8, false},  {true, 15, false}, {true, 16, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << " frame " << c.frame);
    const auto p = picture(d, TextScreenView{c.shown, c.frame});
    // Pixel rows 14 and 15 of the cell, counted from 1.
    expectCell(p, 5, 10, 'a', 14, 1, c.drawn ? std::set<int>{13, 14} : std::set<int>{});
    expectCell(p, 5, 11, 'b', 14, 1);
  }
}

TEST(TextScreenPicture, CursorWaitingToWrapShowsInTheLastColumn) {
  Display d = textScreen();
  d.locate(3, 1);
  d.setColor(7, 0);
  d.print(std::string(79, '-'));
  d.setColor(12, 0);
  d.print("!");
  ASSERT_EQ(d.cursorColumn(), 81);
  const auto p = picture(d, TextScreenView{true, 0});
  expectCell(p, 3, 80, '!', 12, 0, {13, 14});
  expectCell(p, 4, 1, ' ', 7, 0);
}

// A box drawn with the line characters encloses its inside: filling outward from the middle over
// background pixels never leaves the box's 3 x 3 cells.
TEST(TextScreenPicture, BoxCharactersEncloseTheirInside) {
  const std::pair<const char*, const char*> boxes[] = {
      {"single", "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9"},
      {"double", "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC"},
      {"double across", "\xD5\xCD\xB8\xB3 \xB3\xD4\xCD\xBE"},
      {"double down", "\xD6\xC4\xB7\xBA \xBA\xD3\xC4\xBD"},
  };
  for (const auto& [name, box] : boxes) {
    SCOPED_TRACE(name);
    Display d = textScreen();
    d.setColor(15, 1);
    for (int r = 0; r < 3; ++r) {
      d.locate(10 + r, 30);
      d.print(std::string(box + r * 3, 3));
    }
    auto p = picture(d);
    const int left = 29 * 8, top = 9 * H, right = left + 24, bottom = top + 3 * H;
    std::vector<std::pair<int, int>> todo = {{left + 12, top + H + H / 2}};
    int filled = 0;
    while (!todo.empty()) {
      const auto [x, y] = todo.back();
      todo.pop_back();
      if (x < 0 || y < 0 || x >= TextScreen::Width || y >= TextScreen::Height) continue;
      if (p[y * TextScreen::Width + x] != 1) continue;
      ASSERT_TRUE(x > left && x < right - 1 && y > top && y < bottom - 1)
          << "the fill escaped at " << x << "," << y;
      p[y * TextScreen::Width + x] = 0xEE;
      ++filled;
      todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    EXPECT_GE(filled, 8 * H);  // at least the blank middle cell
  }
}

TEST(TextScreenPicture, RowsArePitchApartAndNothingBetweenIsTouched) {
  Display d = textScreen();
  d.setColor(11, 5);
  d.locate(25, 80);
  d.print("W");
  const int pitch = TextScreen::Width + 24;
  std::vector<uint8_t> wide(static_cast<size_t>(pitch) * TextScreen::Height, 0xEE);
  pc::drawTextScreen(d, {}, wide.data(), pitch);
  const auto p = picture(d);
  for (int y = 0; y < TextScreen::Height; ++y) {
    for (int x = 0; x < TextScreen::Width; ++x) ASSERT_EQ(wide[y * pitch + x], at(p, x, y));
    for (int x = TextScreen::Width; x < pitch; ++x) ASSERT_EQ(wide[y * pitch + x], 0xEE);
  }
}

TEST(TextScreenPicture, GraphicsModeDrawsItsFortyColumns) {
  Display d;
  d.setMode(VideoMode::Ega16);
  d.setColor(14);
  d.locate(1, 40);
  d.print("A");
  const auto p = picture(d);
  expectCell(p, 1, 40, 'A', 14, 0);
  for (int y = 0; y < TextScreen::Height; ++y)
    for (int x = 40 * 8; x < TextScreen::Width; ++x) ASSERT_EQ(at(p, x, y), 0);
}

}  // namespace
