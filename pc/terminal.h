// The terminal the program was started from, as the text mode of the PC: what is printed goes to
// standard output (ANSI colours and positioning on a terminal, plain lines into a file or pipe),
// keys come from standard input (raw single-key reads on a terminal, bytes from a pipe).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/display.h"
#include "pc/text_path.h"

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
// key, a broken sequence is dropped. With altPrefix, ESC and the key right behind it are Alt and
// that key, which is dropped (`bytes` then hold only what arrived within the Esc delay); without
// it (a pipe) that ESC is the Esc key. Never reads past `bytes`.
KeyDecodeResult decodeTerminalKey(std::string_view bytes, bool noMoreSoon, bool altPrefix = true);

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr double EscDelaySeconds = 0.030;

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
  // A graphics mode was entered (the text that follows belongs to another screen).
  void graphicsEntered() { output_.graphicsEntered(); }
  // Writes what the sink produced.
  void flushOutput();
  // Something waits to be written (text, or the screen again after a stop).
  bool outputPending() const;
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
  // Sleeps until bytes come on standard input or `seconds` have passed; only `yieldSeconds` when
  // bytes wait already (untaken, or the rest of a sequence is awaited), and the whole time once
  // the input has ended.
  void waitForInput(double seconds, double yieldSeconds);
  // One line of a pipe or file, up to LF, CR LF or a CR alone; at the end of the input the rest
  // without a line end, and failure 62 once nothing is left.
  std::string readRawLine();
  // How many lines of the input were used up so far (by keys and by lines): the next line read is
  // line linesTaken() + 1 of the input.
  long linesTaken() const { return linesTaken_; }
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
  // Throws away what was typed into the terminal and not read (keys meant for a window), so that
  // it does not reach the shell after the program.
  void discardTypeAhead();

 private:
  void enterRaw();
  void leaveRaw();
  // Reads what is there (waiting up to timeoutMs; -1 for ever). False when nothing came.
  bool fill(int timeoutMs);
  bool takeKey(std::string& key, bool noMoreSoon);
  // The first key of `bytes`, whose first `settled` bytes came long before the rest.
  KeyDecodeResult decodeFront(std::string_view bytes, size_t settled, bool noMoreSoon) const;
  // Drops the first `length` bytes read.
  void consume(size_t length);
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
  size_t settled_ = 0;  // how many of them came more than the Esc delay before the next ones
  double lastReadAt_ = 0;     // when the last bytes were read
  long linesTaken_ = 0;
  double pendingSince_ = -1;  // when the undecided bytes at the front of in_ arrived
  const Display* display_ = nullptr;
  TextOutput output_;
};

}  // namespace pc
