/*
 * Paints the display's cells into the caller's buffer, one byte a pixel, keeping nothing between
 * calls. A first pass overwrites every cell position through one helper. The cursor comes second,
 * because the glyphs would otherwise cover it.
 */
#include "pc/text_screen.h"

#include <algorithm>
#include <cstddef>

namespace pc {

namespace {

// The VGA's default cursor, scan lines 13 and 14 of the 16.
constexpr int CursorTop = 13, CursorBottom = 14;

void fillCell(uint8_t* pixels, int pitch, int row, int column, const uint8_t* glyph, uint8_t ink,
              uint8_t paper) {
  // Rows and columns count from 1: row 2, column 3 starts 16 pitches down and 16 bytes in.
  uint8_t* p = pixels + static_cast<ptrdiff_t>((row - 1) * TextScreen::CellHeight) * pitch +
               (column - 1) * 8;
  for (int dy = 0; dy < TextScreen::CellHeight; ++dy, p += pitch)
    for (int dx = 0; dx < 8; ++dx) p[dx] = (glyph[dy] & (0x80 >> dx)) ? ink : paper;
}

}  // namespace

void drawTextScreen(const Display& display, const TextScreenView& view, uint8_t* pixels,
                    int pitch) {
  const auto& font = font8x16();
  const uint8_t* blank = &font[static_cast<size_t>(' ') * TextScreen::CellHeight];
  const bool blinkersShown = view.frame % 32 < 16;
  const int columns = std::min(display.columns(), TextScreen::Columns);
  for (int row = 1; row <= Display::TextRows; ++row) {
    for (int column = 1; column <= TextScreen::Columns; ++column) {
      // Cells past the display's own columns are never read, yet still painted, so no old pixels
      // remain there.
      if (column > columns) {
        fillCell(pixels, pitch, row, column, blank, 0, 0);
        continue;
      }
      const TextCell& cell = display.cell(row, column);
      const uint8_t paper = cell.bg & 15;
      // A hidden blinker is drawn paper on paper; foreground 23 shows as 7, then vanishes.
      const uint8_t ink = (cell.fg & 16) && !blinkersShown ? paper : cell.fg & 15;
      const uint8_t* glyph = &font[static_cast<size_t>(cell.ch) * TextScreen::CellHeight];
      fillCell(pixels, pitch, row, column, glyph, ink, paper);
    }
  }
  if (!view.cursorShown || view.frame % 16 >= 8) return;
  const int row = display.cursorRow(), column = std::min(display.cursorColumn(), columns);
  // The mask drops the blink bit, so the cursor stays visible under a hidden character.
  const uint8_t ink = display.cell(row, column).fg & 15;
  for (int dy = CursorTop; dy <= CursorBottom; ++dy) {
    uint8_t* p = pixels + static_cast<ptrdiff_t>((row - 1) * TextScreen::CellHeight + dy) * pitch +
                 (column - 1) * 8;
    std::fill(p, p + 8, ink);
  }
}

}  // namespace pc
