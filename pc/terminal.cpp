#include "pc/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/exit_cleanup.h"
#include "pc/failure.h"
#include "pc/keys.h"
#include "pc/monotonic.h"
#include "pc/machine.h"

namespace pc {

// ================================================================================================
// Key decoding
// ================================================================================================

namespace {

KeyDecodeResult key(std::string k, size_t length) {
  return {KeyDecodeStatus::Key, std::move(k), length};
}
KeyDecodeResult ignored(size_t length) { return {KeyDecodeStatus::Ignored, {}, length}; }
KeyDecodeResult incomplete() { return {KeyDecodeStatus::Incomplete, {}, 0}; }

// The final letter of a cursor-key sequence (CSI or SS3), modifiers already skipped.
int cursorKeyScanCode(char final) {
  switch (final) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return scan::F2;
    case 'R': return scan::F3;
    case 'S': return scan::F4;
    default: return 0;
  }
}

// ESC [ number ~ (the number before any ";modifier").
int tildeKeyScanCode(int number) {
  switch (number) {
    case 1: case 7: return scan::Home;  // xterm, rxvt
    case 2: return scan::Insert;
    case 3: return scan::Delete;
    case 4: case 8: return scan::End;
    case 5: return scan::PageUp;
    case 6: return scan::PageDown;
    case 11: return scan::F1;  // F1..F4 of older xterms and rxvt
    case 12: return scan::F2;
    case 13: return scan::F3;
    case 14: return scan::F4;
    case 15: return scan::F5;
    case 17: return scan::F6;
    case 18: return scan::F7;
    case 19: return scan::F8;
    case 20: return scan::F9;
    case 21: return scan::F10;
    case 23: return scan::F11;
    case 24: return scan::F12;
    default: return 0;
  }
}

// A sequence that never ends within this many bytes is noise, not a key.
constexpr size_t MaxSequence = 32;

KeyDecodeResult decodeCsi(std::string_view b, bool noMoreSoon) {
  // b starts with ESC [
  if (b.size() >= 3 && b[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (b.size() < 4) return noMoreSoon ? ignored(3) : incomplete();
    if (b[3] >= 'A' && b[3] <= 'E') return key(extendedKey(scan::F1 + (b[3] - 'A')), 4);
    return ignored(3);
  }
  size_t i = 2;
  int first = -1;  // the first parameter
  bool inFirst = true;
  while (i < b.size() && i < MaxSequence) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c >= 0x30 && c <= 0x3F) {  // parameter bytes
      if (c == ';') inFirst = false;
      if (inFirst && c >= '0' && c <= '9') first = (first < 0 ? 0 : first) * 10 + (c - '0');
      if (first > 1000) first = 1000;
      ++i;
    } else if (c >= 0x20 && c <= 0x2F) {  // intermediate bytes
      ++i;
    } else if (c >= 0x40 && c <= 0x7E) {  // final byte
      const size_t length = i + 1;
      if (c == '~') {
        const int code = tildeKeyScanCode(first);
        return code ? key(extendedKey(code), length) : ignored(length);
      }
      if (c == 'Z') return key(extendedKey(scan::ShiftTab), length);
      const int code = cursorKeyScanCode(static_cast<char>(c));
      return code ? key(extendedKey(code), length) : ignored(length);
    } else {
      return ignored(i);  // a control byte breaks the sequence; it is a key of its own
    }
  }
  if (i >= MaxSequence) return ignored(i);
  return noMoreSoon ? ignored(b.size()) : incomplete();
}

KeyDecodeResult decodeSs3(std::string_view b, bool noMoreSoon) {
  // b starts with ESC O; some terminals put a modifier digit before the final letter.
  size_t i = 2;
  while (i < b.size() && i < 6 && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
  if (i >= b.size()) return noMoreSoon ? ignored(b.size()) : incomplete();
  const char c = b[i];
  const size_t length = i + 1;
  if (c == 'M') return key(std::string(1, KeyEnter), length);  // keypad Enter
  if (const int code = cursorKeyScanCode(c)) return key(extendedKey(code), length);
  // The keypad in application mode sends its characters as ESC O letter.
  static constexpr std::string_view keypad = "j*k+l,m-n.o/p0q1r2s3t4u5v6w7x8y9X=";
  for (size_t k = 0; k + 1 < keypad.size(); k += 2)
    if (keypad[k] == c) return key(std::string(1, keypad[k + 1]), length);
  if (static_cast<unsigned char>(c) >= 0x40 && static_cast<unsigned char>(c) <= 0x7E)
    return ignored(length);
  return ignored(i);
}

KeyDecodeResult decodeUtf8(std::string_view b, bool noMoreSoon) {
  const unsigned char lead = static_cast<unsigned char>(b[0]);
  size_t need = 0;
  if (lead >= 0xC2 && lead <= 0xDF) need = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) need = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) need = 4;
  else return ignored(1);  // a stray continuation byte or a byte UTF-8 never uses
  for (size_t i = 1; i < need; ++i) {
    if (i >= b.size()) return noMoreSoon ? ignored(i) : incomplete();
    if ((static_cast<unsigned char>(b[i]) & 0xC0) != 0x80) return ignored(i);
  }
  const std::string cp = utf8ToCp437(b.substr(0, need));
  if (cp.size() == 1 && static_cast<unsigned char>(cp[0]) >= 0x80) return key(cp, need);
  return ignored(need);  // a character the PC's code page does not have
}

// ESC followed at once by a key: how a terminal sends Alt and that key. The PC's programs have no
// use for it, so the pair is dropped whole; an Alt+arrow (ESC and the arrow's own sequence) too.
KeyDecodeResult decodeAltKey(std::string_view b, bool noMoreSoon) {
  // b starts with ESC and one more byte, which begins no sequence of its own.
  const std::string_view after = b.substr(1);
  KeyDecodeResult inner;
  if (after[0] != 0x1B) {
    inner = decodeTerminalKey(after, noMoreSoon, false);
  } else if (after.size() == 1) {
    inner = noMoreSoon ? ignored(1) : incomplete();
  } else if (after[1] == '[') {
    inner = decodeCsi(after, noMoreSoon);
  } else if (after[1] == 'O' && after.size() > 2) {
    inner = decodeSs3(after, noMoreSoon);
  } else if (after[1] == 'O' && !noMoreSoon) {
    inner = incomplete();
  } else {
    inner = ignored(1);  // Alt+Esc; what follows is a key of its own
  }
  if (inner.status == KeyDecodeStatus::Incomplete) return incomplete();
  return ignored(1 + inner.length);
}

}  // namespace

KeyDecodeResult decodeTerminalKey(std::string_view b, bool noMoreSoon, bool altPrefix) {
  if (b.empty()) return incomplete();
  const unsigned char c = static_cast<unsigned char>(b[0]);
  if (c == 0x1B) {
    if (b.size() == 1) return noMoreSoon ? key(std::string(1, KeyEsc), 1) : incomplete();
    if (b[1] == '[') return decodeCsi(b, noMoreSoon);
    if (b[1] == 'O') {
      if (b.size() == 2 && !noMoreSoon) return incomplete();
      if (b.size() > 2) return decodeSs3(b, noMoreSoon);
    }
    if (altPrefix) return decodeAltKey(b, noMoreSoon);
    // Without Alt (bytes from a pipe, where no delay tells a pair from two keys) ESC before
    // anything else is the Esc key, and what follows is a key of its own.
    return key(std::string(1, KeyEsc), 1);
  }
  const std::string enter(1, KeyEnter);
  if (c == '\r') return key(enter, b.size() >= 2 && b[1] == '\n' ? 2 : 1);
  if (c == '\n') return key(enter, 1);
  if (c == 0x7F || c == 0x08) return key(std::string(1, KeyBackspace), 1);
  if (c == 0x00) return key(extendedKey(scan::CtrlAt), 1);  // as the PC's keyboard gives it
  if (c < 0x80) return key(std::string(1, static_cast<char>(c)), 1);
  return decodeUtf8(b, noMoreSoon);
}

// ================================================================================================
// The terminal
// ================================================================================================

namespace {

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;  // output gone (a closed pipe): nothing more to do with it
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The terminal modes have to be put back from signal handlers and from exit(), which see no
// object: this one record is what they restore. Only async-signal-safe calls touch it there.
struct SavedTerminal {
  termios cooked{};
  termios raw{};
  volatile sig_atomic_t haveCooked = 0;
  volatile sig_atomic_t isRaw = 0;      // the terminal is in raw mode now
  volatile sig_atomic_t outputTty = 0;
  volatile sig_atomic_t regionSet = 0;  // the scroll region is set on the output terminal
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t continued = 0;  // continued after a stop: the screen wants drawing again
  volatile sig_atomic_t childRuns = 0;  // a child process has the terminal
};
SavedTerminal saved;

// The signals that end the program; a closed output pipe and an abort are ways out too.
constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT};

void putBackTerminal() {
  if (saved.isRaw && saved.haveCooked) tcsetattr(STDIN_FILENO, TCSANOW, &saved.cooked);
  if (saved.outputTty) {
    writeAll(STDOUT_FILENO, ResetColors, sizeof ResetColors - 1);
    if (saved.regionSet) writeAll(STDOUT_FILENO, ReleaseRegion, sizeof ReleaseRegion - 1);
  }
}

void reapplyTerminal() {
  // Only the foreground may set its controlling terminal; from the background it would be
  // stopped again. (A terminal that is not the controlling one answers -1 and may be set.)
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground != -1 && foreground != getpgrp()) return;
  if (saved.isRaw) tcsetattr(STDIN_FILENO, TCSANOW, &saved.raw);
  if (saved.outputTty && saved.regionSet) {
    writeAll(STDOUT_FILENO, SetRegion, sizeof SetRegion - 1);
  }
}

void onFatalSignal(int sig) {
  // Ctrl+C and Ctrl+\ while a child runs are the child's to obey; we wait for it, as a shell does.
  if (saved.childRuns && (sig == SIGINT || sig == SIGQUIT)) return;
  const int savedErrno = errno;
  putBackTerminal();
  removeRegisteredFiles();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns, with the default action
  errno = savedErrno;
}

void onStop(int) {
  const int savedErrno = errno;
  putBackTerminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  signal(SIGTSTP, onStop);
  reapplyTerminal();
  saved.continued = 1;
  errno = savedErrno;
}

void onContinue(int) {
  // Continued after a stop that we could not catch (SIGSTOP): take the terminal back.
  const int savedErrno = errno;
  reapplyTerminal();
  saved.continued = 1;
  errno = savedErrno;
}

void atExitRestore() { putBackTerminal(); }

void installHandlers() {
  if (saved.installed) return;
  saved.installed = 1;
  for (int sig : fatalSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started with it ignored (nohup): keep it so
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction cont {};
  cont.sa_handler = onContinue;
  sigemptyset(&cont.sa_mask);
  sigaction(SIGCONT, &cont, nullptr);
  std::atexit(atExitRestore);
}

}  // namespace

Terminal::Terminal()
    : inputTty_(isatty(STDIN_FILENO) == 1),
      outputTty_(isatty(STDOUT_FILENO) == 1),
      output_(outputTty_, [this](std::string_view bytes) {
        writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
        saved.regionSet = outputTty_ && output_.regionActive() ? 1 : 0;
      }) {
  saved.outputTty = outputTty_ ? 1 : 0;
  saved.regionSet = 0;
  if (outputTty_ || inputTty_) installHandlers();
}

Terminal::~Terminal() { restore(); }

TextSink& Terminal::sink() { return output_; }

void Terminal::flushOutput() {
  if (saved.continued) {
    saved.continued = 0;
    if (display_ && !suspended_) output_.repaint(*display_);
  }
  output_.flush();
}

bool Terminal::outputPending() const { return saved.continued || output_.pending(); }

void Terminal::bell() {
  output_.raw("\a");
  flushOutput();
}

void Terminal::enterRaw() {
  if (!inputTty_ || raw_ || suspended_) return;
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  saved.cooked = t;  // not raw now, so these are the modes to give back
  saved.haveCooked = 1;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  saved.raw = t;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) {
    raw_ = true;
    saved.isRaw = 1;
  }
}

void Terminal::leaveRaw() {
  if (!raw_) return;
  if (saved.haveCooked) tcsetattr(STDIN_FILENO, TCSANOW, &saved.cooked);
  raw_ = false;
  saved.isRaw = 0;
}

bool Terminal::fill(int timeoutMs) {
  if (ended_) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r < 0 && errno == EINTR) return false;  // a signal: let the caller look around first
  if (r < 0 || (p.revents & POLLNVAL)) {
    ended_ = true;  // no standard input at all
    return false;
  }
  if (r == 0) return false;
  char buf[512];
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN) return false;
    ended_ = true;
    return false;
  }
  if (n == 0) {
    // The end of a pipe or file, or a terminal that hung up; a terminal in raw mode also answers
    // nothing when another reader took the bytes first, which ends nothing.
    if (!inputTty_ || (p.revents & POLLHUP)) ended_ = true;
    return false;
  }
  // What waited longer than the Esc delay before these bytes came is decided on its own: an ESC
  // then was the Esc key, not Alt with what follows.
  const double now = monotonicSeconds();
  if (!in_.empty() && now - lastReadAt_ >= EscDelaySeconds) settled_ = in_.size();
  lastReadAt_ = now;
  in_.append(buf, static_cast<size_t>(n));
  return true;
}

KeyDecodeResult Terminal::decodeFront(std::string_view bytes, size_t settled,
                                      bool noMoreSoon) const {
  if (settled > 0) return decodeTerminalKey(bytes.substr(0, settled), true, inputTty_);
  return decodeTerminalKey(bytes, noMoreSoon || ended_, inputTty_);
}

void Terminal::consume(size_t length) {
  length = std::min(length, in_.size());
  in_.erase(0, length);
  settled_ -= std::min(settled_, length);
}

bool Terminal::takeKey(std::string& key, bool noMoreSoon) {
  while (!in_.empty()) {
    if (dropLf_) {
      dropLf_ = false;
      if (in_[0] == '\n') {
        consume(1);
        continue;
      }
    }
    const KeyDecodeResult r = decodeFront(in_, settled_, noMoreSoon);
    if (r.status == KeyDecodeStatus::Incomplete) return false;
    const bool crAtEnd = r.length == 1 && in_[0] == '\r';
    const bool lineEnd = in_[0] == '\r' || in_[0] == '\n';
    consume(r.length);
    pendingSince_ = -1;
    if (r.status == KeyDecodeStatus::Key) {
      dropLf_ = crAtEnd && !inputTty_;
      if (lineEnd) ++linesTaken_;
      key = r.key;
      return true;
    }
  }
  return false;
}

bool Terminal::pollKey(std::string& key) {
  enterRaw();
  flushOutput();
  while (fill(0)) {
  }
  if (takeKey(key, false)) return true;
  if (!in_.empty()) {
    // An ESC (or the start of a sequence) waits for the rest of it for a moment.
    const double now = monotonicSeconds();
    if (pendingSince_ < 0) pendingSince_ = now;
    if (now - pendingSince_ >= EscDelaySeconds) return takeKey(key, true);
    return false;
  }
  if (ended_) fail(failure::InputPastEndOfFile);
  return false;
}

bool Terminal::keyBuffered() const {
  std::string_view rest(in_);
  size_t settled = settled_;
  if (dropLf_ && !rest.empty() && rest[0] == '\n') {
    rest.remove_prefix(1);
    settled -= std::min<size_t>(settled, 1);
  }
  while (!rest.empty()) {
    const KeyDecodeResult r = decodeFront(rest, settled, false);
    if (r.status != KeyDecodeStatus::Ignored || r.length == 0) return true;
    const size_t used = std::min(r.length, rest.size());
    rest.remove_prefix(used);
    settled -= std::min(settled, used);
  }
  return false;
}

bool Terminal::keyWaiting() {
  // Raw first: a terminal in line mode shows no key before Enter.
  enterRaw();
  flushOutput();
  if (keyBuffered()) return true;
  if (!ended_) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) return false;
    if (r == 0) return false;
    if (r > 0 && (p.revents & POLLIN)) {
      // A file is always readable, also at its end, where no key can come any more.
      struct stat st {};
      if (fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return true;
      const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
      if (at < 0 || at < st.st_size) return true;
    }
    // No standard input at all, a pipe whose writers are gone, a terminal that hung up.
    ended_ = true;
  }
  // What is left of the bytes read holds no key, and no more will come.
  fail(failure::InputPastEndOfFile);
}

void Terminal::waitForInput(double seconds, double yieldSeconds) {
  const double now = monotonicSeconds();
  if (!ended_ && !suspended_ && in_.empty()) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    if (r == 0) {
      // Whole milliseconds, rounded up: a wait of none would only poll, and the caller ask again.
      ::poll(&p, 1, static_cast<int>(std::ceil(seconds * 1000 - 1e-6)));
      return;
    }
    if (r < 0 && errno != EINTR) {
      sleepUntilMonotonic(now + seconds);
      return;
    }
  }
  sleepUntilMonotonic(now + (ended_ ? seconds : std::min(seconds, yieldSeconds)));
}

std::string Terminal::waitKey() {
  std::string key;
  for (;;) {
    if (pollKey(key)) return key;
    int timeout = -1;
    if (!in_.empty()) {
      const double left = EscDelaySeconds - (monotonicSeconds() - pendingSince_);
      timeout = left > 0 ? static_cast<int>(left * 1000) + 1 : 0;
    }
    fill(timeout);
  }
}

std::string Terminal::readRawLine() {
  flushOutput();
  for (;;) {
    if (dropLf_ && !in_.empty()) {
      dropLf_ = false;
      if (in_[0] == '\n') consume(1);
    }
    // LF, CR LF and a CR alone each end a line.
    const size_t end = in_.find_first_of("\r\n");
    if (end != std::string::npos) {
      std::string line = in_.substr(0, end);
      const bool cr = in_[end] == '\r';
      consume(end + 1);
      // The LF of a CR LF may still be on its way.
      if (cr) dropLf_ = true;
      ++linesTaken_;
      return line;
    }
    if (ended_) {
      if (in_.empty()) fail(failure::InputPastEndOfFile);
      std::string line = in_;
      consume(in_.size());
      ++linesTaken_;
      return line;
    }
    fill(-1);
  }
}

std::string Terminal::readCookedLine() {
  flushOutput();
  leaveRaw();
  std::string line = readRawLine();
  return line;
}

void Terminal::flushKeys() {
  enterRaw();
  while (fill(0)) {
  }
  // The lines thrown away still count, so that a later line's number is its place in the input.
  for (size_t i = 0; i < in_.size(); ++i) {
    if (in_[i] == '\r' || (in_[i] == '\n' && !(i == 0 ? dropLf_ : in_[i - 1] == '\r')))
      ++linesTaken_;
  }
  const bool crLast = !in_.empty() ? in_.back() == '\r' : dropLf_;
  in_.clear();
  settled_ = 0;
  pendingSince_ = -1;
  dropLf_ = crLast && !inputTty_;
}

void Terminal::suspend() {
  if (suspended_) return;
  output_.release();
  rawBeforeSuspend_ = raw_;
  leaveRaw();
  suspended_ = true;
  saved.childRuns = 1;
}

void Terminal::resume() {
  if (!suspended_) return;
  suspended_ = false;
  saved.childRuns = 0;
  output_.reclaim();
  if (rawBeforeSuspend_) enterRaw();
}

void Terminal::discardTypeAhead() {
  if (inputTty_) tcflush(STDIN_FILENO, TCIFLUSH);
}

void Terminal::restore() {
  display_ = nullptr;  // the display may be gone before we are
  output_.release(true);
  leaveRaw();
}

}  // namespace pc
