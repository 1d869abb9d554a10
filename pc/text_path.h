// The one text path of both hosts: the text modes' output as plain lines (a file, a pipe, the
// replay host's stream) or as ANSI (a terminal), the line editor of typed answers and the filter
// of lines that come whole (a pipe, the terminal's own line editing).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/display.h"

namespace pc {

// The terminal's own colours again; the scroll region set to the text area's 24 rows and
// released, both with the cursor saved and restored around it.
constexpr char ResetColors[] = "\x1b[0m";
constexpr char SetRegion[] = "\x1b" "7\x1b[1;24r\x1b" "8";
constexpr char ReleaseRegion[] = "\x1b" "7\x1b[r\x1b" "8";

// ---- text ------------------------------------------------------------------------------------

// Code page 437 text as UTF-8 for a terminal or a file. Control codes are shown as their glyphs
// (as the PC's screen shows them), so that printed data never reaches the terminal as a control
// sequence.
std::string terminalText(std::string_view cp437);

// The DOS colour numbers as ANSI SGR parameters: foreground 30-37 / 90-97, background 40-47 /
// 100-107 (bright backgrounds only where the colour number asks for one).
int ansiForeground(int dosColor);
int ansiBackground(int dosColor);

// Text for a file or a pipe: lines of UTF-8. Clearing prints nothing; text placed on another row
// starts a new line, and text placed further along its row is padded with blanks to its column.
// A text that wraps at the screen's edge stays one line, as a file holds it.
class PlainTextSink : public TextSink {
 public:
  explicit PlainTextSink(std::string& out) : out_(out) {}
  void textWritten(std::string_view cp437, int fg, int bg) override;
  void lineEnded() override;
  void lineWrapped() override;
  void screenCleared() override;
  void cursorPlaced(int row, int column) override;
  // Ends a line that has text on it (before the program ends or hands over the terminal).
  void finishLine();

 private:
  std::string& out_;
  int row_ = 1;       // the row the next text goes to
  int column_ = 1;    // the column it goes to
  int lineRow_ = 0;   // the row of the text already on the current output line (0: none)
  int lineLength_ = 0;
  int lineOffset_ = 0;  // where that row's column 1 stands on the output line (after wraps)
};

// Text for a terminal: SGR colours, ESC[2J ESC[H on clearing, ESC[row;colH on placing. After a
// clear the rows 1..24 become the terminal's scroll region, so that ending a line on row 24
// scrolls the same rows the PC scrolls and row 25 stays put.
class AnsiTextSink : public TextSink {
 public:
  explicit AnsiTextSink(std::string& out) : out_(out) {}
  void textWritten(std::string_view cp437, int fg, int bg) override;
  void lineEnded() override;
  void screenCleared() override;
  void cursorPlaced(int row, int column) override;
  // Default colours, scroll region released (cursor kept), a fresh line if text is on this one:
  // the terminal as the shell expects it. At the program's end the cursor also goes below the
  // lowest row the program wrote, so that the shell's prompt does not land inside its screen.
  void release(bool programEnds = false);
  // Takes the scroll region again after release().
  void reclaim();
  // The scroll region is set on the terminal now.
  bool regionActive() const { return region_ && !released_; }
  // Draws the display's whole text screen again (after the terminal was taken away and given
  // back); only once the program has cleared or placed, since before that the terminal holds
  // the shell's lines, not a screen of ours.
  void repaint(const Display& display);

 private:
  void setColors(int fg, int bg);
  std::string& out_;
  int fg_ = -1, bg_ = -1;  // the colours the terminal has now (-1: its defaults)
  bool region_ = false;    // the screen was cleared: rows 1..24 scroll as on the PC
  bool released_ = false;  // ... but the terminal is handed back for now
  bool lineOpen_ = false;  // text stands on the current line
  int row_ = 0;            // the cursor's row once the program placed it (0: not known)
  int lowestRow_ = 0;      // the lowest row written since it was known
};

// ---- typed lines -----------------------------------------------------------------------------

// The line editing of a typed answer, on the display: each character echoed at the cursor,
// Backspace takes back the last one, Esc the whole line, Enter ends it and moves the cursor to
// the start of the next line. Other keys do nothing. A line is taken whole, however long, as a
// piped one is.
class LineEditor {
 public:
  // Without echo the line is only collected (where the echo would not be seen, the whole line
  // is printed once it is complete).
  LineEditor(Display& display, bool sevenBitOnly, bool echo = true)
      : display_(display), sevenBitOnly_(sevenBitOnly), echo_(echo) {}
  // Takes one key; true when it ended the line.
  bool key(const std::string& key);
  const std::string& text() const { return text_; }

 private:
  void eraseLast();
  struct Place {
    int row, column;
  };
  Display& display_;
  bool sevenBitOnly_;
  bool echo_;
  std::string text_;
  std::vector<Place> places_;  // where each character of text_ stands on the screen
};

// ---- the output ------------------------------------------------------------------------------

// The display's text as bytes for one output stream: ANSI for a terminal, plain lines otherwise.
// The bytes are kept until flush(), and written out in good time when a program prints much
// without asking for input.
class TextOutput : public TextSink {
 public:
  using Writer = std::function<void(std::string_view bytes)>;
  // flushAt: how many bytes are kept before they are written out unasked (0: none kept).
  TextOutput(bool ansi, Writer writer, size_t flushAt = 16384);
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void textWritten(std::string_view cp437, int fg, int bg) override;
  void lineEnded() override;
  void lineWrapped() override;
  void screenCleared() override;
  void cursorPlaced(int row, int column) override;

  bool ansi() const { return ansi_; }
  // A graphics mode was entered: plain output ends its open line, since the text that follows
  // belongs to another screen.
  void graphicsEntered();
  void flush();
  bool pending() const { return !buffer_.empty(); }
  // The stream as its next user expects it (the shell, a child process): a line with text on it
  // ended; on a terminal the colours and the scroll region given back. Flushed.
  void release(bool programEnds = false);
  // Takes the terminal's scroll region again after release(). Flushed.
  void reclaim();
  // Draws the display's text screen again (a terminal only).
  void repaint(const Display& display);
  bool regionActive() const;
  // For the bell: bytes that go out as they are.
  void raw(std::string_view bytes) { buffer_ += bytes; }

 private:
  void written();
  bool ansi_;
  Writer writer_;
  size_t flushAt_;
  std::string buffer_;
  PlainTextSink plainSink_{buffer_};
  AnsiTextSink ansiSink_{buffer_};
  TextSink& active_;
};

// ---- typed lines that come whole --------------------------------------------------------------

// A line read whole (from a pipe or file, or typed with the terminal's own editing), already in
// the PC's characters, as the program receives it: every byte kept, only those of 128 and above
// dropped for a 7-bit answer.
std::string typedLine(std::string_view cp437, bool sevenBitOnly);

// Names the first character of a UTF-8 text that is not 7-bit ("\"é\" (U+00E9) is not 7-bit
// text", or the byte when it is no UTF-8); empty when every character is 7-bit.
std::string notSevenBit(std::string_view utf8);

}  // namespace pc
