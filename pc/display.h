// The video adapter as the programs see it: the text mode, the 320 x 200 16-colour mode with two
// display pages and the 320 x 200 256-colour mode, held entirely in memory. A backend only shows
// what is here (framebuffer and palette) and never changes it, so tests read pixels and text cells
// exactly.
//
// Coordinates: pixels are (x, y) from (0, 0) at the top left; text cells are (row, column) counted
// from 1. Characters are code page 437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class VideoMode {
  TextAsFound,  // the text mode the program was started in (80 x 25); not cleared on entry
  Text80,       // 80 x 25 text; entering it clears the screen
  Ega16,        // 320 x 200, 16 colours, display pages 0 and 1 (video BIOS mode 0Dh)
  Vga256,       // 320 x 200, 256 colours, default palette (video BIOS mode 13h)
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The 16 standard colours and the default 256-colour palette, in 8-bit components.
Rgb standardColor(int index);     // 0..15
Rgb defaultVgaColor(int index);   // 0..255

// How a screen image is combined with what the screen shows, on each pixel's colour bits.
enum class PutMode { Replace, Xor, And, Or };

// A rectangle of pixels captured from the screen.
struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row from the top
};

// What the shadow grid remembers of a text cell.
struct TextCell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
};

// Receives the text printed in the text modes, in the order it is printed, so that a terminal can
// show it as a stream (with ANSI positioning when it is a terminal, plain lines when it is not).
// Each call comes after the display has changed, so the display's cursor can be read in it. A text
// that continues on the next row arrives as its parts with lineWrapped() between them.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void textWritten(std::string_view cp437, int fg, int bg) = 0;
  virtual void lineEnded() = 0;
  // The printed text ran past the last column and goes on at the start of the next row.
  virtual void lineWrapped() { lineEnded(); }
  virtual void screenCleared() = 0;
  virtual void cursorPlaced(int row, int column) = 0;
};

inline bool isGraphicsMode(VideoMode mode) {
  return mode == VideoMode::Ega16 || mode == VideoMode::Vga256;
}

class Display {
 public:
  static constexpr int Width = 320;
  static constexpr int Height = 200;
  static constexpr int TextRows = 25;

  Display();

  // ---- modes ----------------------------------------------------------------------------------
  // Enters a mode: text modes 80 columns, graphics modes 40; every mode change but TextAsFound
  // clears the screen, puts the cursor home, resets the text window, the colours (15 on 0 in the
  // graphics modes, 7 on 0 in text) and the palette. Refusal of a mode is the Machine's business.
  void setMode(VideoMode mode);
  VideoMode mode() const { return mode_; }
  bool isGraphics() const { return isGraphicsMode(mode_); }
  int columns() const { return isGraphics() ? 40 : 80; }

  // ---- text -----------------------------------------------------------------------------------
  void setColor(int foreground);
  // In the 16-colour mode the background colour is what palette entry 0 shows on the whole
  // screen; in the other modes it is the background of the cells printed from now on.
  void setColor(int foreground, int background);
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Places the cursor; failure 5 outside rows 1..25 or columns 1..columns() (column 0 included).
  void locate(int row, int column);
  int cursorRow() const { return row_; }
  int cursorColumn() const { return col_; }

  // Writes the text at the cursor over what stands there; a text that reaches the last column
  // continues on the next row, scrolling the text window when it leaves its bottom row.
  void print(std::string_view cp437);
  // Ends the line: the cursor to column 1 of the next row; on the window's bottom row the window
  // scrolls up one text row (in graphics modes its pixels move 8 up) and the bottom row blanks.
  void newLine();
  void printLine(std::string_view cp437) {
    print(cp437);
    newLine();
  }
  // Printing and scrolling stay inside rows top..bottom; the cursor goes to (top, 1).
  void setTextWindow(int top, int bottom);
  // The whole text area again: rows 1..24 (row 25 only by placing the cursor there). The cursor
  // stays where it is.
  void resetTextWindow();
  // Clears the text window's rows (the whole screen when no window is set; in graphics modes the
  // shown and drawn page 0) and puts the cursor at the window's top left.
  void cls();

  // The shadow grid of what was printed in each cell (text and graphics modes alike).
  const TextCell& cell(int row, int column) const;
  // The characters of one row (columns() bytes, code page 437) and of the whole screen (the 25
  // rows, each ended by '\n').
  std::string rowText(int row) const;
  std::string screenText() const;

  void setTextSink(TextSink* sink) { sink_ = sink; }

  // ---- pixels (page 0, the shown and drawn page) ------------------------------------------------
  // A pixel off the screen is not drawn; point() of one answers -1. In the 16-colour mode a value
  // above 15 (or below 0) is stored as 15; the 256-colour mode keeps the low 8 bits. Every pixel
  // operation is failure 5 in a text mode; coordinates outside the 16-bit range are failure 6.
  void pset(int x, int y, int color);
  int point(int x, int y) const;
  void line(int x1, int y1, int x2, int y2, int color);
  void box(int x1, int y1, int x2, int y2, int color);        // outline, corners included
  void fillBox(int x1, int y1, int x2, int y2, int color);    // filled, corners included
  // A circle whose horizontal radius is r and whose vertical radius is r * 5 / 6, so that it looks
  // round on a 4:3 screen.
  void circle(int cx, int cy, int r, int color);
  // Fills outward from (x, y) over every pixel that is not the border colour.
  void paint(int x, int y, int fillColor, int borderColor);

  // Copies a whole page over another (16-colour mode; pages 0 and 1).
  void copyPage(int from, int to);

  // Captures the rectangle (x1, y1)..(x2, y2), both corners included; failure 5 when any part of
  // it lies off the screen.
  ScreenImage capture(int x1, int y1, int x2, int y2) const;
  // Draws an image with its top left at (x, y); failure 5 when any part would leave the screen.
  void put(int x, int y, const ScreenImage& image, PutMode mode);

  // A block picture of the 256-colour mode: a word of width in bits (8 x pixels), a word of
  // height, then one byte per pixel, rows from the top. It is combined with the screen like a
  // screen image, by exclusive-or unless told otherwise. Failure 5 when it would leave the screen,
  // when the picture holds fewer pixels than its words announce, or outside the 256-colour mode.
  void putBlockPicture(int x, int y, std::string_view picture, PutMode mode = PutMode::Xor);

  // A write at an offset of the 256-colour screen's memory (offset = y * 320 + x); offsets past
  // the 64000 visible bytes are kept in the unseen rest of the segment. An offset outside the
  // segment (0..65535) is failure 5; in the other modes nothing of the write is seen.
  void pokeVideo(long offset, int value);

  // ---- what a backend shows -------------------------------------------------------------------
  const uint8_t* framebuffer() const { return pages_[0].data(); }  // 320 x 200 colour indices
  // The colour that index i shows now (the 16-colour mode's background remap included).
  Rgb shownColor(int index) const;
  // Counts every change, so that a backend presents only when something changed.
  uint64_t generation() const { return generation_; }

 private:
  void scrollWindow();
  void clearRows(int top, int bottom);
  void putGlyph(int row, int column, uint8_t ch);
  void touch() { ++generation_; }
  void nextRow();
  void requireGraphics() const;
  uint8_t stored(int color) const;
  TextCell blankCell() const;
  void plot(int x, int y, uint8_t value);
  void fillSpan(int x1, int x2, int y, uint8_t value);
  void combine(int x, int y, int width, int height, const uint8_t* pixels, PutMode mode);
  bool sinkActive() const { return sink_ != nullptr && !isGraphics(); }

  VideoMode mode_ = VideoMode::TextAsFound;
  int fg_ = 7, bg_ = 0;
  int row_ = 1, col_ = 1;
  int winTop_ = 1, winBottom_ = 24;
  bool windowSet_ = false;  // a text window was set and not reset since
  std::array<std::vector<uint8_t>, 2> pages_;
  std::vector<uint8_t> videoSegmentRest_;
  std::vector<TextCell> cells_;  // 25 x 80
  // The shadow of the hidden page 1, which text reaches only by a page copy.
  std::vector<TextCell> hiddenPageCells_;
  TextSink* sink_ = nullptr;
  uint64_t generation_ = 0;
};

// The 8 x 8 glyphs of code page 437: eight bytes a character, top row first, bit 7 leftmost.
const std::array<uint8_t, 256 * 8>& font8x8();

// Converts code page 437 text to UTF-8 (and back, for typed text), for terminals and snapshots.
std::string cp437ToUtf8(std::string_view cp437);
std::string utf8ToCp437(std::string_view utf8);

}  // namespace pc
