#include "pc/machine.h"

#include <algorithm>
#include <cmath>

#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/music.h"
#include "pc/text_path.h"

namespace pc {

void endProgram(int status) { throw ProgramEnd{status}; }

namespace {

// The pacing of presents and yields, for every host. A changed picture is shown at most once a
// frame while a program polls. A loop that waits for the retrace between its drawing steps is
// shown at those waits only: for a frame after each wait its polls show nothing, and they yield
// only briefly, so that its passes keep to the retrace. Any other loop that has had no input for
// a while is waiting for a person, not for a song or the clock's next second: it sleeps until
// input comes or the next tick, and at once after input it polls every millisecond again.
constexpr double FrameSeconds = 1.0 / RetraceHertz;
constexpr double QuietAfterSeconds = 0.5;
constexpr double YieldSeconds = 0.001;

const char* modeName(VideoMode mode) {
  switch (mode) {
    case VideoMode::TextAsFound: return "text";
    case VideoMode::Text80: return "text80";
    case VideoMode::Ega16: return "ega";
    case VideoMode::Vga256: return "vga";
  }
  return "text";
}

}  // namespace

Machine::Machine(const Host& host, const std::string& programName)
    : programName_(programName),
      devices_(std::make_unique<Devices>(host(display_))),
      lastInput_(-QuietAfterSeconds) {
  // The program starts in the text mode it was started from.
  screen().entered(display_.mode());
}

Machine::~Machine() = default;

Screen& Machine::screen() {
  return display_.isGraphics() ? *devices_->graphicsScreen : *devices_->textScreen;
}

void Machine::show() {
  Screen& s = screen();
  // Only a picture really drawn counts for the frame's limit: a loop that draws the same thing
  // on every pass must not hold back the next real change.
  if (s.changed() && s.present()) lastPresent_ = devices_->clock->elapsed();
}

void Machine::showIfDue() {
  const double now = devices_->clock->elapsed();
  if (now >= pacedUntil_ && now - lastPresent_ >= FrameSeconds) show();
}

void Machine::pollScreen() {
  screen().pump(false);
  showIfDue();
}

void Machine::idle() {
  pollScreen();
  yieldAfterPoll();
}

void Machine::yieldAfterPoll() {
  Screen& s = screen();
  Clock& clock = *devices_->clock;
  const double now = clock.elapsed();
  double until = now + YieldSeconds;
  if (now >= pacedUntil_ && now - lastInput_ >= QuietAfterSeconds) {
    until = (std::floor(now * RetraceHertz) + 1) / RetraceHertz;
    // A picture drawn since the last present is shown within its frame (one the screen could not
    // show when it was due waits for the tick, not for a moment already past).
    const double due = lastPresent_ + FrameSeconds;
    if (due > now && s.changed()) until = std::min(until, due);
  }
  clock.idle(std::max(until - now, 0.0), s);
}

void Machine::setMode(VideoMode mode) {
  Screen& to = isGraphicsMode(mode) ? *devices_->graphicsScreen : *devices_->textScreen;
  if (!to.canShow(mode)) {
    trace(std::string("mode refused ") + modeName(mode));
    fail(failure::IllegalFunctionCall);
  }
  Screen& from = screen();
  display_.setMode(mode);
  if (&from != &to) from.left();
  to.entered(mode);
  trace(std::string("mode ") + modeName(mode));
}

void Machine::waitRetrace() {
  show();
  screen().pump(true);
  show();
  Clock& clock = *devices_->clock;
  clock.waitTick();
  pacedUntil_ = clock.elapsed() + FrameSeconds;
}

void Machine::present() { show(); }

std::string Machine::inkey() {
  pollScreen();
  std::string key;
  if (screen().keyboard().pollKey(key)) {
    lastInput_ = devices_->clock->elapsed();
    return key;
  }
  yieldAfterPoll();
  return {};
}

bool Machine::keyWaiting() {
  pollScreen();
  if (screen().keyboard().keyWaiting()) return true;
  yieldAfterPoll();
  return false;
}

std::string Machine::readLine(bool sevenBitOnly) {
  Screen& s = screen();
  Keyboard& keyboard = s.keyboard();
  s.pump(true);
  const bool echoSeen = s.echoSeen();
  if (const auto whole = keyboard.wholeLine(echoSeen)) {
    if (sevenBitOnly && whole->inputLine > 0) {
      // A piped answer is taken as given or not at all: nobody is there to type it again, and
      // dropping what it cannot hold would store a text nobody wrote.
      const std::string reason = notSevenBit(whole->text);
      if (!reason.empty()) {
        devices_->session->errorLine(programName_ + ": input line " +
                                     std::to_string(whole->inputLine) + ": " + reason +
                                     "; this answer takes 7-bit characters only");
        endProgram(1);
      }
    }
    const std::string line = typedLine(utf8ToCp437(whole->text), sevenBitOnly);
    display_.print(line);
    display_.newLine();
    show();
    return line;
  }
  // Where the echo would not be seen, the line is printed once it is complete.
  LineEditor editor(display_, sevenBitOnly, echoSeen);
  struct Typing {
    Keyboard& k;
    explicit Typing(Keyboard& keyboard) : k(keyboard) { k.lineTyping(true); }
    ~Typing() { k.lineTyping(false); }
  } typing(keyboard);
  for (;;) {
    show();
    if (editor.key(keyboard.waitKey())) break;
  }
  if (!echoSeen) {
    display_.print(editor.text());
    display_.newLine();
  }
  show();
  lastInput_ = devices_->clock->elapsed();
  return editor.text();
}

void Machine::flushKeys() { screen().keyboard().flushKeys(); }

void Machine::mouseReset() {
  mouseCursorLevel_ = -1;
  devices_->graphicsScreen->setMouseCursorVisible(false);
}

void Machine::mouseShow() {
  // The driver's flag never rises above 0: extra shows do not store up against later hides.
  if (mouseCursorLevel_ < 0 && ++mouseCursorLevel_ == 0)
    devices_->graphicsScreen->setMouseCursorVisible(true);
}

void Machine::mouseHide() {
  // Far below any real nesting depth; only keeps the counter from wrapping in a runaway loop.
  if (mouseCursorLevel_ <= -32768) return;
  if (mouseCursorLevel_-- == 0) devices_->graphicsScreen->setMouseCursorVisible(false);
}

MouseState Machine::mouseRead() {
  pollScreen();
  MouseState m = devices_->graphicsScreen->mouse();
  // A button held is someone at work, as a key is.
  if (m.buttons & 7) lastInput_ = devices_->clock->elapsed();
  yieldAfterPoll();
  // The driver counts 640 positions across the 320-wide screen and reports even values.
  m.x = std::clamp(m.x, 0, 639) & ~1;
  m.y = std::clamp(m.y, 0, 199);
  m.buttons &= 7;
  return m;
}

double Machine::timer() {
  const double seconds = devices_->clock->timeOfDay();
  idle();
  return seconds;
}

double Machine::elapsed() { return devices_->clock->elapsed(); }

void Machine::beep() {
  trace("beep");
  if (devices_->speaker) devices_->speaker->beep();
}

Music& Machine::music() {
  if (!music_) music_ = std::make_unique<Music>(*devices_->songs, *this);
  return *music_;
}

Dos& Machine::dos() {
  if (!dos_) dos_ = std::make_unique<Dos>(*this);
  return *dos_;
}

bool Machine::inputRedirected() const { return devices_->session->inputRedirected(); }
bool Machine::outputRedirected() const { return devices_->session->outputRedirected(); }

void Machine::trace(std::string_view line) { devices_->session->trace(line); }

void Machine::suspendForChild() { devices_->session->suspendForChild(); }
void Machine::resumeAfterChild() { devices_->session->resumeAfterChild(); }

void Machine::end(int status) {
  if (ended_) return;
  ended_ = true;
  devices_->session->programEnding(status);
  trace("exit " + std::to_string(status));
}

}  // namespace pc
