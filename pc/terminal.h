// The terminal the program was started from, as the text mode of the PC: what is printed goes to
// standard output (ANSI colours and positioning on a terminal, plain lines into a file or pipe),
// keys come from standard input (raw single-key reads on a terminal, bytes from a pipe).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/display.h"

namespace pc {

// ---- keys ------------------------------------------------------------------------------------

enum class KeyDecodeStatus {
  Key,         // `key` holds a DOS key and `length` bytes were used
  Incomplete,  // the bytes may be the start of a sequence: wait for more (nothing used)
  Ignored,     // `length` bytes form nothing the PC has a key for (dropped)
};

struct KeyDecodeResult {
  KeyDecodeStatus status = KeyDecodeStatus::Incomplete;
  std::string key;
  size_t length = 0;
};

// Decodes the first key of the bytes a terminal sent. With noMoreSoon (no byte followed within the
// Esc delay, or the input ended) an unfinished sequence is decided now: a lone ESC is the Esc
// key, a broken sequence is dropped. Never reads past `bytes`.
KeyDecodeResult decodeTerminalKey(std::string_view bytes, bool noMoreSoon);

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr double EscDelaySeconds = 0.030;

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
class PlainTextSink : public TextSink {
 public:
  explicit PlainTextSink(std::string& out) : out_(out) {}
  void textWritten(std::string_view cp437, int fg, int bg) override;
  void lineEnded() override;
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
// the start of the next line. Other keys do nothing.
class LineEditor {
 public:
  // As much as the PC's line input takes.
  static constexpr size_t MaxLength = 255;

  LineEditor(Display& display, bool sevenBitOnly) : display_(display), sevenBitOnly_(sevenBitOnly) {}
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
  std::string text_;
  std::vector<Place> places_;  // where each character of text_ stands on the screen
};

// ---- the terminal ----------------------------------------------------------------------------

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool inputIsTerminal() const { return inputTty_; }
  bool outputIsTerminal() const { return outputTty_; }

  // Where the display's text-mode output goes.
  TextSink& sink();
  // Writes what the sink produced.
  void flushOutput();
  void bell();

  // The display whose text screen is drawn again when the program is continued after a stop.
  void setDisplay(const Display* display) { display_ = display; }

  // The next key if one is there, without waiting. Throws Failure(62) once standard input has
  // ended and every byte of it was used.
  bool pollKey(std::string& key);
  // Whether a key waits, without taking it: bytes on standard input are looked at, never read,
  // so that a program ending now leaves them for its parent. Same failure as pollKey.
  bool keyWaiting();
  // Waits for the next key (line editing on a terminal). Same failure.
  std::string waitKey();
  // One line of a pipe or file, up to LF (a CR before it dropped); at the end of the input the
  // rest without LF, and failure 62 once nothing is left.
  std::string readRawLine();
  // One line read by the terminal's own line editing (cooked mode), for a terminal whose output
  // is redirected: the user sees what is typed even though our echo goes elsewhere.
  std::string readCookedLine();
  void flushKeys();

  // Cooked mode and the terminal's defaults while a child process has it; Ctrl+C and Ctrl+\ are
  // then the child's alone.
  void suspend();
  void resume();
  // The terminal as it was found, for the end of the program.
  void restore();

 private:
  void enterRaw();
  void leaveRaw();
  // Reads what is there (waiting up to timeoutMs; -1 for ever). False when nothing came.
  bool fill(int timeoutMs);
  bool takeKey(std::string& key, bool noMoreSoon);
  // The bytes already read hold a key, or the start of one that is still arriving.
  bool keyBuffered() const;

  bool inputTty_ = false;
  bool outputTty_ = false;
  bool raw_ = false;
  bool suspended_ = false;
  bool rawBeforeSuspend_ = false;
  bool ended_ = false;  // read() answered the end of the input
  bool dropLf_ = false; // a CR ended the last key: an LF right after it belongs to it
  std::string in_;      // bytes read and not yet decoded
  double pendingSince_ = -1;  // when the undecided bytes at the front of in_ arrived
  // Passes the display's text to the sink for this output and writes it out in good time when
  // a program prints much without asking for input.
  class Output : public TextSink {
   public:
    Output(Terminal& terminal, TextSink& sink) : terminal_(terminal), sink_(sink) {}
    void textWritten(std::string_view cp437, int fg, int bg) override;
    void lineEnded() override;
    void screenCleared() override;
    void cursorPlaced(int row, int column) override;

   private:
    void written();
    Terminal& terminal_;
    TextSink& sink_;
  };

  const Display* display_ = nullptr;
  std::string out_;
  PlainTextSink plain_{out_};
  AnsiTextSink ansi_{out_};
  Output output_;
};

}  // namespace pc
