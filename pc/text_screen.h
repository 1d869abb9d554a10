// The text mode as the VGA shows it: the 80 x 25 cells in the 8 x 16 font, a 640 x 400 picture
// that a window shows at 4:3 (640 x 480) like the graphics modes.
#pragma once

#include <array>
#include <cstdint>

#include "pc/display.h"

namespace pc {

// The 8 x 16 glyphs of code page 437: sixteen bytes a character, top row first, bit 7 leftmost.
const std::array<uint8_t, 256 * 16>& font8x16();

struct TextScreen {
  static constexpr int Columns = 80;
  static constexpr int CellHeight = 16;
  static constexpr int Width = Columns * 8;                      // 640
  static constexpr int Height = Display::TextRows * CellHeight;  // 400
};

// What a presenter adds to the cells: the cursor, and the time that makes things blink.
struct TextScreenView {
  // The program waits for a typed line: the cursor stands at the display's cursor.
  bool cursorShown = false;
  // Frames of the text mode's 70 Hz refresh, counted by whoever presents. As on the VGA, the
  // cursor shows in the first 8 frames of every 16, and characters whose foreground has the blink
  // bit (16) in the first 16 of every 32; frame 0 shows both.
  uint32_t frame = 0;
};

// Draws the text screen of the display as colour numbers 0..15 (see standardColor()), `pitch`
// bytes from one picture row to the next: each cell's glyph in its foreground colour on its
// background, and the cursor as the PC's default underline (the cell's pixel rows 14 and 15,
// counted from 1) in the colour of the character under it. A cursor past the last column, where
// the next character will wrap, is shown in the last column. In a graphics mode only the 40
// columns of its text grid are drawn; the rest of the picture is colour 0.
void drawTextScreen(const Display& display, const TextScreenView& view, uint8_t* pixels,
                    int pitch);

}  // namespace pc
