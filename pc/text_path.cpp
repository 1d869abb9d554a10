#include "pc/text_path.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "pc/keys.h"

namespace pc {

// ================================================================================================
// Text
// ================================================================================================

std::string terminalText(std::string_view cp437) {
  const std::string text = cp437ToUtf8(cp437);
  // The code page shows its control codes as pictures; whatever the conversion gives, no control
  // byte may reach the terminal, where printed data would become a control sequence.
  std::string safe;
  safe.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      safe += '?';
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      safe += '?';  // U+0080..U+009F, which some terminals obey as control codes
      ++i;
    } else {
      safe += static_cast<char>(c);
    }
  }
  return safe;
}

int ansiForeground(int dosColor) {
  static constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int c = dosColor & 15;
  return c < 8 ? 30 + ansiOrder[c] : 90 + ansiOrder[c - 8];
}

int ansiBackground(int dosColor) { return ansiForeground(dosColor) + 10; }

// ---- plain -------------------------------------------------------------------------------------

void PlainTextSink::textWritten(std::string_view cp437, int, int) {
  if (cp437.empty()) return;
  if (lineRow_ != 0 && lineRow_ != row_) {
    out_ += '\n';
    lineRow_ = 0;
    lineLength_ = 0;
  }
  if (lineRow_ == 0) {
    lineRow_ = row_;
    lineLength_ = 0;
    lineOffset_ = 0;
  }
  const int at = lineOffset_ + column_ - 1;
  if (at > lineLength_) {
    out_.append(static_cast<size_t>(at - lineLength_), ' ');
    lineLength_ = at;
  }
  out_ += terminalText(cp437);
  lineLength_ += static_cast<int>(cp437.size());
  column_ += static_cast<int>(cp437.size());
}

void PlainTextSink::lineEnded() {
  out_ += '\n';
  lineRow_ = 0;
  lineLength_ = 0;
  lineOffset_ = 0;
  row_ = row_ >= 24 ? 24 : row_ + 1;  // from row 24 (or 25) the text area scrolls
  column_ = 1;
}

void PlainTextSink::lineWrapped() {
  const int next = row_ >= 24 ? 24 : row_ + 1;
  if (lineRow_ == row_) {
    // The next row goes on where this one stops.
    lineRow_ = next;
    lineOffset_ = lineLength_;
  }
  row_ = next;
  column_ = 1;
}

void PlainTextSink::screenCleared() {
  // A line of the output never holds text of two screens.
  finishLine();
  row_ = 1;
  column_ = 1;
}

void PlainTextSink::cursorPlaced(int row, int column) {
  row_ = row;
  column_ = column;
}

void PlainTextSink::finishLine() {
  if (lineRow_ != 0) lineEnded();
}

// ---- ANSI --------------------------------------------------------------------------------------


void AnsiTextSink::setColors(int fg, int bg) {
  fg &= 31;
  bg &= 15;
  if (fg == fg_ && bg == bg_) return;
  if (fg == 7 && bg == 0) {
    // The PC's ordinary grey on black is the terminal's own default: text looks at home in it.
    out_ += ResetColors;
  } else {
    out_ += "\x1b[0;";
    if (fg & 16) out_ += "5;";  // blinking
    out_ += std::to_string(ansiForeground(fg)) + ';' + std::to_string(ansiBackground(bg)) + 'm';
  }
  fg_ = fg;
  bg_ = bg;
}

void AnsiTextSink::textWritten(std::string_view cp437, int fg, int bg) {
  if (cp437.empty()) return;
  setColors(fg, bg);
  out_ += terminalText(cp437);
  lineOpen_ = true;
  if (row_ > lowestRow_) lowestRow_ = row_;
}

void AnsiTextSink::lineEnded() {
  // The new row a scroll brings in takes the terminal's current colours: keep them the default.
  setColors(7, 0);
  if (row_ == Display::TextRows && regionActive()) {
    // Row 25 lies below the scroll region, where a line feed moves nothing; the PC scrolls the
    // text area and goes on from its last row.
    out_ += "\x1b[24;1H";
    row_ = 24;
  }
  out_ += "\r\n";
  if (row_ > 0 && row_ < 24) ++row_;
  lineOpen_ = false;
}

void AnsiTextSink::screenCleared() {
  out_ += ResetColors;
  fg_ = bg_ = -1;
  out_ += "\x1b[1;24r\x1b[2J\x1b[H";
  row_ = 1;
  lowestRow_ = 0;
  region_ = true;
  released_ = false;
  lineOpen_ = false;
}

void AnsiTextSink::cursorPlaced(int row, int column) {
  out_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  row_ = row;
  lineOpen_ = column > 1;
}

void AnsiTextSink::release(bool programEnds) {
  out_ += ResetColors;
  fg_ = bg_ = -1;
  if (regionActive()) out_ += ReleaseRegion;  // releasing it moves the cursor home
  released_ = true;
  if (programEnds && row_ > 0 && lowestRow_ > row_) {
    out_ += "\x1b[" + std::to_string(lowestRow_) + ";1H\r\n";
    row_ = 0;
    lowestRow_ = 0;
  } else if (lineOpen_) {
    out_ += "\r\n";
  }
  lineOpen_ = false;
}

void AnsiTextSink::repaint(const Display& display) {
  if (row_ == 0 || display.isGraphics()) return;
  out_ += ResetColors;
  fg_ = bg_ = -1;
  out_ += region_ ? "\x1b[1;24r\x1b[2J" : "\x1b[2J";
  released_ = false;
  const int columns = display.columns();
  for (int row = 1; row <= Display::TextRows; ++row) {
    int end = columns;  // blanks on black at the end of a row need not be drawn
    while (end > 0) {
      const TextCell& c = display.cell(row, end);
      if (!(c.ch == ' ' || c.ch == 0) || (c.bg & 15) != 0) break;
      --end;
    }
    if (end == 0) continue;
    out_ += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= end; ++column) {
      const TextCell& c = display.cell(row, column);
      setColors(c.fg, c.bg);
      out_ += terminalText(std::string_view(reinterpret_cast<const char*>(&c.ch), 1));
    }
  }
  setColors(display.foreground(), display.background());
  cursorPlaced(display.cursorRow(), std::min(display.cursorColumn(), columns));
}

void AnsiTextSink::reclaim() {
  if (region_ && released_) out_ += SetRegion;
  released_ = false;
}

// ================================================================================================
// Typed lines
// ================================================================================================

bool LineEditor::key(const std::string& key) {
  if (key == keys::Enter) {
    if (echo_) display_.newLine();
    return true;
  }
  if (key == keys::Backspace) {
    eraseLast();
    return false;
  }
  if (key == keys::Esc) {
    while (!text_.empty()) eraseLast();
    return false;
  }
  if (key.size() != 1) return false;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  if (c < 32 || c == 127 || (sevenBitOnly_ && c >= 128)) return false;
  text_ += key;
  if (!echo_) return false;
  const int rowBefore = display_.cursorRow();
  const bool wraps = display_.cursorColumn() > display_.columns();
  display_.print(key);
  if (wraps && display_.cursorRow() == rowBefore) {
    // The wrap scrolled the text area: what was typed before moved up a row.
    for (Place& p : places_) --p.row;
  }
  places_.push_back({display_.cursorRow(), display_.cursorColumn() - 1});
  return false;
}

void LineEditor::eraseLast() {
  if (text_.empty()) return;
  text_.pop_back();
  if (!echo_) return;
  const Place p = places_.back();
  places_.pop_back();
  if (p.row < 1 || p.column < 1) return;  // scrolled off the screen
  display_.locate(p.row, p.column);
  display_.print(" ");
  display_.locate(p.row, p.column);
}

// ================================================================================================
// The output
// ================================================================================================

TextOutput::TextOutput(bool ansi, Writer writer, size_t flushAt)
    : ansi_(ansi), writer_(std::move(writer)), flushAt_(flushAt), active_(ansi ? static_cast<TextSink&>(ansiSink_) : plainSink_) {}

void TextOutput::written() {
  if (buffer_.size() >= flushAt_) flush();
}
void TextOutput::textWritten(std::string_view cp437, int fg, int bg) {
  active_.textWritten(cp437, fg, bg);
  written();
}
void TextOutput::lineEnded() {
  active_.lineEnded();
  written();
}
void TextOutput::lineWrapped() {
  active_.lineWrapped();
  written();
}
void TextOutput::screenCleared() {
  active_.screenCleared();
  written();
}
void TextOutput::cursorPlaced(int row, int column) {
  active_.cursorPlaced(row, column);
  written();
}

void TextOutput::graphicsEntered() {
  if (!ansi_) plainSink_.finishLine();
  // What was said before the window opens is read before it: the listing a tool printed must not
  // wait for the program's end.
  flush();
}

void TextOutput::flush() {
  if (buffer_.empty()) return;
  writer_(buffer_);
  buffer_.clear();
}

void TextOutput::release(bool programEnds) {
  if (ansi_) ansiSink_.release(programEnds);
  else plainSink_.finishLine();
  flush();
}

void TextOutput::reclaim() {
  if (ansi_) ansiSink_.reclaim();
  flush();
}

void TextOutput::repaint(const Display& display) {
  if (ansi_) ansiSink_.repaint(display);
}

bool TextOutput::regionActive() const { return ansi_ && ansiSink_.regionActive(); }

std::string typedLine(std::string_view cp437, bool sevenBitOnly) {
  std::string line;
  for (char ch : cp437) {
    if (sevenBitOnly && static_cast<unsigned char>(ch) >= 128) continue;
    line += ch;
  }
  return line;
}

namespace {

// The length of the well-formed UTF-8 character at the start of `s` and its code point; 0 when
// the bytes are no UTF-8 (a stray byte, a cut or overlong sequence, a surrogate).
size_t utf8Character(std::string_view s, uint32_t& codePoint) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, codePoint = lead & 0x1F, lowest = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, codePoint = lead & 0x0F, lowest = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, codePoint = lead & 0x07, lowest = 0x10000;
  else return 0;
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (c & 0x3F);
  }
  if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::string notSevenBit(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) continue;
    char hex[16];
    uint32_t codePoint = 0;
    const size_t length = utf8Character(utf8.substr(i), codePoint);
    if (length == 0) {
      std::snprintf(hex, sizeof hex, "%02X", c);
      return std::string("the byte ") + hex + " (no UTF-8) is not 7-bit text";
    }
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
    // The character itself only where showing it cannot act on the terminal.
    if (codePoint < 0xA0 || codePoint == 0x2028 || codePoint == 0x2029)
      return std::string(hex) + " is not 7-bit text";
    return "\"" + std::string(utf8.substr(i, length)) + "\" (" + hex + ") is not 7-bit text";
  }
  return {};
}

}  // namespace pc
