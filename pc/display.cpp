// The video adapter in memory: modes, the text cursor and window, the 8 x 8 text of the graphics
// modes, and the pixel operations of both 320 x 200 modes.
#include "pc/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/checked.h"
#include "pc/failure.h"

namespace pc {
namespace {

constexpr int PageBytes = Display::Width * Display::Height;  // 64000
constexpr int SegmentBytes = 65536;
constexpr int GridColumns = 80;

// Graphics coordinates are the runtime's 16-bit integers; anything wider overflows, which also
// keeps every line and circle to a bounded number of steps.
void requireCoordinate(long long v) { toInt16(v); }

bool onScreen(long long x, long long y) {
  return x >= 0 && x < Display::Width && y >= 0 && y < Display::Height;
}

Rgb fromDac(int r, int g, int b) {
  return Rgb{static_cast<uint8_t>(r * 255 / 63), static_cast<uint8_t>(g * 255 / 63),
             static_cast<uint8_t>(b * 255 / 63)};
}

}  // namespace

// ---- colours ------------------------------------------------------------------------------------

Rgb standardColor(int index) {
  static constexpr uint8_t dac[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
      {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
      {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
      {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
  if (index < 0 || index > 15) return Rgb{};
  return fromDac(dac[index][0], dac[index][1], dac[index][2]);
}

Rgb defaultVgaColor(int index) {
  if (index < 0 || index > 255) return Rgb{};
  if (index < 16) return standardColor(index);
  if (index < 32) {
    static constexpr uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                          0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    const int v = greys[index - 16];
    return fromDac(v, v, v);
  }
  if (index >= 248) return Rgb{};
  // Nine groups of 24 hues walking the colour wheel, each group with its own five levels.
  static constexpr uint8_t levels[9][5] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
      {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  // Level numbers 0..4 for m, a, b, c, M of each component, in wheel order.
  static constexpr uint8_t wheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  const int group = (index - 32) / 24, hue = (index - 32) % 24;
  const uint8_t* l = levels[group];
  return fromDac(l[wheel[hue][0]], l[wheel[hue][1]], l[wheel[hue][2]]);
}

// ---- modes --------------------------------------------------------------------------------------

Display::Display() {
  for (auto& page : pages_) page.assign(PageBytes, 0);
  videoSegmentRest_.assign(SegmentBytes - PageBytes, 0);
  cells_.assign(TextRows * GridColumns, TextCell{});
  hiddenPageCells_ = cells_;
}

void Display::setMode(VideoMode mode) {
  mode_ = mode;
  fg_ = isGraphics() ? 15 : 7;
  bg_ = 0;
  winTop_ = 1, winBottom_ = 24;
  windowSet_ = false;
  row_ = 1, col_ = 1;
  for (auto& page : pages_) std::fill(page.begin(), page.end(), 0);
  std::fill(videoSegmentRest_.begin(), videoSegmentRest_.end(), 0);
  std::fill(cells_.begin(), cells_.end(), blankCell());
  hiddenPageCells_ = cells_;
  // The text mode as found keeps what the terminal shows; only Text80 clears it.
  if (mode == VideoMode::Text80 && sink_) sink_->screenCleared();
  touch();
}

// ---- text ---------------------------------------------------------------------------------------

void Display::setColor(int foreground) {
  fg_ = foreground;
  touch();
}

void Display::setColor(int foreground, int background) {
  fg_ = foreground;
  bg_ = background;
  touch();  // in the 16-colour mode the whole background changes colour
}

void Display::locate(int row, int column) {
  if (row < 1 || row > TextRows || column < 1 || column > columns())
    fail(failure::IllegalFunctionCall);
  row_ = row, col_ = column;
  if (sinkActive()) sink_->cursorPlaced(row_, col_);
}

// Moves to column 1 of the next row; from the window's bottom row (or below it) the window
// scrolls and the cursor stays on its bottom row.
void Display::nextRow() {
  if (row_ >= winBottom_) {
    scrollWindow();
    row_ = winBottom_;
  } else {
    ++row_;
  }
  col_ = 1;
}

void Display::print(std::string_view cp437) {
  if (cp437.empty()) return;
  size_t runStart = 0;
  for (size_t i = 0; i < cp437.size(); ++i) {
    // The wrap waits for the next character, so that filling the last column and then ending
    // the line uses one row.
    if (col_ > columns()) {
      if (sinkActive() && i > runStart) sink_->textWritten(cp437.substr(runStart, i - runStart), fg_, bg_);
      runStart = i;
      nextRow();
      if (sinkActive()) sink_->lineWrapped();
    }
    putGlyph(row_, col_, static_cast<uint8_t>(cp437[i]));
    ++col_;
  }
  if (sinkActive()) sink_->textWritten(cp437.substr(runStart), fg_, bg_);
  touch();
}

void Display::newLine() {
  nextRow();
  if (sinkActive()) sink_->lineEnded();
  touch();
}

void Display::setTextWindow(int top, int bottom) {
  if (top < 1 || bottom > TextRows || top > bottom) fail(failure::IllegalFunctionCall);
  winTop_ = top, winBottom_ = bottom;
  windowSet_ = true;
  row_ = top, col_ = 1;
  if (sinkActive()) sink_->cursorPlaced(row_, col_);
}

void Display::resetTextWindow() {
  winTop_ = 1, winBottom_ = 24;
  windowSet_ = false;
}

void Display::cls() {
  if (windowSet_) {
    clearRows(winTop_, winBottom_);
    row_ = winTop_;
  } else {
    clearRows(1, TextRows);
    row_ = 1;
  }
  col_ = 1;
  if (sinkActive()) sink_->screenCleared();
  touch();
}

const TextCell& Display::cell(int row, int column) const {
  if (row < 1 || row > TextRows || column < 1 || column > columns())
    fail(failure::IllegalFunctionCall);
  return cells_[static_cast<size_t>((row - 1) * GridColumns + (column - 1))];
}

std::string Display::rowText(int row) const {
  if (row < 1 || row > TextRows) fail(failure::IllegalFunctionCall);
  std::string text(static_cast<size_t>(columns()), ' ');
  const TextCell* first = &cells_[static_cast<size_t>((row - 1) * GridColumns)];
  for (int c = 0; c < columns(); ++c) text[static_cast<size_t>(c)] = static_cast<char>(first[c].ch);
  return text;
}

std::string Display::screenText() const {
  std::string text;
  for (int row = 1; row <= TextRows; ++row) text += rowText(row) + '\n';
  return text;
}

// What a cleared cell holds: in the graphics modes its pixels are colour 0, which the 16-colour
// mode shows as the background colour and the 256-colour mode as black.
TextCell Display::blankCell() const {
  const int bg = mode_ == VideoMode::Vga256 ? 0 : bg_;
  return TextCell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg)};
}

void Display::putGlyph(int row, int column, uint8_t ch) {
  const uint8_t bgCell = static_cast<uint8_t>(bg_);
  cells_[static_cast<size_t>((row - 1) * GridColumns + (column - 1))] =
      TextCell{ch, static_cast<uint8_t>(fg_), bgCell};
  if (!isGraphics()) return;
  // Opaque cells: in the 16-colour mode the rest of the cell is colour 0 (the background
  // colour shows through the palette); in the 256-colour mode it is the background colour.
  const uint8_t ink = stored(fg_);
  const uint8_t paper = mode_ == VideoMode::Vga256 ? stored(bg_) : 0;
  const uint8_t* glyph = &font8x8()[static_cast<size_t>(ch) * 8];
  uint8_t* page = pages_[0].data();
  const int x0 = (column - 1) * 8, y0 = (row - 1) * 8;
  for (int dy = 0; dy < 8; ++dy) {
    uint8_t* p = page + (y0 + dy) * Width + x0;
    for (int dx = 0; dx < 8; ++dx) p[dx] = (glyph[dy] & (0x80 >> dx)) ? ink : paper;
  }
}

void Display::clearRows(int top, int bottom) {
  std::fill(cells_.begin() + (top - 1) * GridColumns, cells_.begin() + bottom * GridColumns,
            blankCell());
  if (isGraphics()) {
    auto& page = pages_[0];
    std::fill(page.begin() + (top - 1) * 8 * Width, page.begin() + bottom * 8 * Width, 0);
  }
}

void Display::scrollWindow() {
  const int top = winTop_, bottom = winBottom_;
  if (bottom > top) {
    std::copy(cells_.begin() + top * GridColumns, cells_.begin() + bottom * GridColumns,
              cells_.begin() + (top - 1) * GridColumns);
    if (isGraphics()) {
      auto& page = pages_[0];
      std::copy(page.begin() + top * 8 * Width, page.begin() + bottom * 8 * Width,
                page.begin() + (top - 1) * 8 * Width);
    }
  }
  clearRows(bottom, bottom);
}

// ---- pixels -------------------------------------------------------------------------------------

void Display::requireGraphics() const {
  if (!isGraphics()) fail(failure::IllegalFunctionCall);
}

// The value a drawing stores: the 16-colour mode keeps four bits and draws anything outside
// 0..15 as 15 (all bits set); the 256-colour mode keeps the low eight bits.
uint8_t Display::stored(int color) const {
  if (mode_ == VideoMode::Ega16) return static_cast<uint8_t>(color < 0 || color > 15 ? 15 : color);
  return static_cast<uint8_t>(color & 0xFF);
}

void Display::plot(int x, int y, uint8_t value) {
  if (onScreen(x, y)) pages_[0][static_cast<size_t>(y * Width + x)] = value;
}

void Display::fillSpan(int x1, int x2, int y, uint8_t value) {
  if (y < 0 || y >= Height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, Width - 1);
  if (x1 > x2) return;
  uint8_t* row = pages_[0].data() + y * Width;
  std::fill(row + x1, row + x2 + 1, value);
}

void Display::pset(int x, int y, int color) {
  requireGraphics();
  plot(x, y, stored(color));
  touch();
}

int Display::point(int x, int y) const {
  requireGraphics();
  if (!onScreen(x, y)) return -1;
  return pages_[0][static_cast<size_t>(y * Width + x)];
}

void Display::line(int x1, int y1, int x2, int y2, int color) {
  requireGraphics();
  for (long long v : {x1, y1, x2, y2}) requireCoordinate(v);
  const uint8_t value = stored(color);
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy, x = x1, y = y1;
  for (;;) {
    plot(x, y, value);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  touch();
}

void Display::box(int x1, int y1, int x2, int y2, int color) {
  requireGraphics();
  for (long long v : {x1, y1, x2, y2}) requireCoordinate(v);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint8_t value = stored(color);
  fillSpan(x1, x2, y1, value);
  fillSpan(x1, x2, y2, value);
  for (int y = std::max(y1, 0); y <= std::min(y2, Height - 1); ++y) {
    plot(x1, y, value);
    plot(x2, y, value);
  }
  touch();
}

void Display::fillBox(int x1, int y1, int x2, int y2, int color) {
  requireGraphics();
  for (long long v : {x1, y1, x2, y2}) requireCoordinate(v);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint8_t value = stored(color);
  for (int y = std::max(y1, 0); y <= std::min(y2, Height - 1); ++y) fillSpan(x1, x2, y, value);
  touch();
}

void Display::circle(int cx, int cy, int r, int color) {
  requireGraphics();
  requireCoordinate(cx);
  requireCoordinate(cy);
  requireCoordinate(r);
  if (r < 0) fail(failure::IllegalFunctionCall);
  const uint8_t value = stored(color);
  const long long rx = r, ry = (5LL * r + 3) / 6;  // the 5/6 aspect, rounded
  auto plot4 = [&](long long x, long long y) {
    plot(static_cast<int>(cx + x), static_cast<int>(cy + y), value);
    plot(static_cast<int>(cx - x), static_cast<int>(cy + y), value);
    plot(static_cast<int>(cx + x), static_cast<int>(cy - y), value);
    plot(static_cast<int>(cx - x), static_cast<int>(cy - y), value);
  };
  if (r == 0) {
    plot(cx, cy, value);
    touch();
    return;
  }
  // The midpoint ellipse, with the decision values scaled by 4 to stay in integers: the outline
  // steps by one pixel at a time, so it is closed and a fill inside it cannot leak out.
  const long long rx2 = rx * rx, ry2 = ry * ry;
  long long x = 0, y = ry;
  long long dx = 0, dy = 2 * rx2 * y;
  long long d = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (dx < dy) {
    plot4(x, y);
    ++x;
    dx += 2 * ry2;
    if (d < 0) {
      d += 4 * (dx + ry2);
    } else {
      --y;
      dy -= 2 * rx2;
      d += 4 * (dx - dy + ry2);
    }
  }
  d = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    plot4(x, y);
    --y;
    dy -= 2 * rx2;
    if (d > 0) {
      d += 4 * (rx2 - dy);
    } else {
      ++x;
      dx += 2 * ry2;
      d += 4 * (dx - dy + rx2);
    }
  }
  touch();
}

void Display::paint(int x, int y, int fillColor, int borderColor) {
  requireGraphics();
  if (!onScreen(x, y)) return;
  const uint8_t fill = stored(fillColor), border = stored(borderColor);
  uint8_t* page = pages_[0].data();
  std::vector<uint8_t> done(PageBytes, 0);
  auto open = [&](int px, int py) {
    const size_t i = static_cast<size_t>(py * Width + px);
    return page[i] != border && !done[i];
  };
  // Scanline fill with an explicit stack of seeds: a whole-screen fill stays shallow.
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    const auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    while (right < Width - 1 && open(right + 1, sy)) ++right;
    for (int i = left; i <= right; ++i) {
      page[sy * Width + i] = fill;
      done[static_cast<size_t>(sy * Width + i)] = 1;
    }
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= Height) continue;
      for (int i = left; i <= right; ++i) {
        if (open(i, ny) && (i == left || !open(i - 1, ny))) seeds.emplace_back(i, ny);
      }
    }
  }
  touch();
}

void Display::copyPage(int from, int to) {
  if (mode_ != VideoMode::Ega16 || from < 0 || from > 1 || to < 0 || to > 1)
    fail(failure::IllegalFunctionCall);
  if (from == to) return;
  pages_[static_cast<size_t>(to)] = pages_[static_cast<size_t>(from)];
  // The text that the copied pixels show goes with them.
  if (to == 0) {
    cells_ = hiddenPageCells_;
    touch();
  } else {
    hiddenPageCells_ = cells_;
  }
}

ScreenImage Display::capture(int x1, int y1, int x2, int y2) const {
  requireGraphics();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!onScreen(x1, y1) || !onScreen(x2, y2)) fail(failure::IllegalFunctionCall);
  ScreenImage image;
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = pages_[0].data() + (y1 + y) * Width + x1;
    std::copy(row, row + image.width, image.pixels.begin() + y * image.width);
  }
  return image;
}

// Combines a width x height block with the screen at (x, y); the caller has checked that it fits.
void Display::combine(int x, int y, int width, int height, const uint8_t* pixels, PutMode mode) {
  // The 16-colour mode has four bit planes: only those bits of the image reach the screen.
  const uint8_t mask = mode_ == VideoMode::Ega16 ? 0x0F : 0xFF;
  for (int row = 0; row < height; ++row) {
    uint8_t* dst = pages_[0].data() + (y + row) * Width + x;
    const uint8_t* src = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
    for (int col = 0; col < width; ++col) {
      const uint8_t v = src[col] & mask;
      switch (mode) {
        case PutMode::Replace: dst[col] = v; break;
        case PutMode::Xor: dst[col] ^= v; break;
        case PutMode::And: dst[col] &= v; break;
        case PutMode::Or: dst[col] |= v; break;
      }
    }
  }
  touch();
}

void Display::put(int x, int y, const ScreenImage& image, PutMode mode) {
  requireGraphics();
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    fail(failure::IllegalFunctionCall);
  if (image.width == 0 || image.height == 0) return;
  if (x < 0 || y < 0 || static_cast<long long>(x) + image.width > Width ||
      static_cast<long long>(y) + image.height > Height)
    fail(failure::IllegalFunctionCall);
  combine(x, y, image.width, image.height, image.pixels.data(), mode);
}

void Display::putBlockPicture(int x, int y, std::string_view picture, PutMode mode) {
  if (mode_ != VideoMode::Vga256 || picture.size() < 4) fail(failure::IllegalFunctionCall);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(picture[i]); };
  const int width = (byte(0) | byte(1) << 8) / 8;
  const int height = byte(2) | byte(3) << 8;
  const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (picture.size() - 4 < needed) fail(failure::IllegalFunctionCall);
  if (width == 0 || height == 0) return;
  if (x < 0 || y < 0 || static_cast<long long>(x) + width > Width ||
      static_cast<long long>(y) + height > Height)
    fail(failure::IllegalFunctionCall);
  combine(x, y, width, height, reinterpret_cast<const uint8_t*>(picture.data()) + 4, mode);
}

void Display::pokeVideo(long offset, int value) {
  if (offset < 0 || offset >= SegmentBytes) fail(failure::IllegalFunctionCall);
  // Only the 256-colour mode shows the segment byte for byte; in the other modes the write
  // lands where nothing of it is seen.
  if (mode_ != VideoMode::Vga256) return;
  const auto v = static_cast<uint8_t>(value & 0xFF);
  if (offset < PageBytes) {
    pages_[0][static_cast<size_t>(offset)] = v;
    touch();
  } else {
    videoSegmentRest_[static_cast<size_t>(offset - PageBytes)] = v;
  }
}

Rgb Display::shownColor(int index) const {
  switch (mode_) {
    case VideoMode::Vga256:
      return defaultVgaColor(index);
    case VideoMode::Ega16:
      if (index < 0 || index > 15) return Rgb{};
      return standardColor(index == 0 ? stored(bg_) : index);
    default:
      return standardColor(index);
  }
}

}  // namespace pc
