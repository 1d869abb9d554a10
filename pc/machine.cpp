#include "pc/machine.h"

#include <algorithm>

#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/host.h"
#include "pc/music.h"

namespace pc {

void endProgram(int status) { throw ProgramEnd{status}; }

namespace {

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

std::unique_ptr<Machine> Machine::forReplay(const std::string& programName,
                                            const std::string& scriptText,
                                            const std::string& snapDir,
                                            const std::string& tracePath) {
  return std::make_unique<Machine>(makeReplayHost(programName, scriptText, snapDir, tracePath),
                                   programName);
}

Machine::Machine(std::unique_ptr<Host> host, const std::string& programName)
    : host_(std::move(host)), programName_(programName) {
  // The program starts in the text mode it was started from: the host attaches its text output
  // now, so that text printed before any mode switch reaches the terminal.
  host_->modeEntered(display_, display_.mode());
}

Machine::~Machine() = default;

void Machine::setMode(VideoMode mode) {
  if (!host_->canShow(mode)) {
    trace(std::string("mode refused ") + modeName(mode));
    fail(failure::IllegalFunctionCall);
  }
  display_.setMode(mode);
  host_->modeEntered(display_, mode);
  trace(std::string("mode ") + modeName(mode));
}

void Machine::waitRetrace() {
  host_->present(display_);
  host_->waitTick();
}

void Machine::present() { host_->present(display_); }

std::string Machine::inkey() {
  std::string key;
  if (host_->pollKey(display_, key)) return key;
  host_->idle();
  return {};
}

bool Machine::keyWaiting() {
  if (host_->keyWaiting(display_)) return true;
  host_->idle();
  return false;
}

std::string Machine::readLine(bool sevenBitOnly) { return host_->readLine(display_, sevenBitOnly); }

void Machine::flushKeys() { host_->flushKeys(); }

void Machine::mouseReset() {
  mouseCursorLevel_ = -1;
  host_->setMouseCursorVisible(false);
}

void Machine::mouseShow() {
  // The driver's flag never rises above 0: extra shows do not store up against later hides.
  if (mouseCursorLevel_ < 0 && ++mouseCursorLevel_ == 0) host_->setMouseCursorVisible(true);
}

void Machine::mouseHide() {
  // Far below any real nesting depth; only keeps the counter from wrapping in a runaway loop.
  if (mouseCursorLevel_ <= -32768) return;
  if (mouseCursorLevel_-- == 0) host_->setMouseCursorVisible(false);
}

MouseState Machine::mouseRead() {
  MouseState m = host_->mouse();
  host_->idle();
  // The driver counts 640 positions across the 320-wide screen and reports even values.
  m.x = std::clamp(m.x, 0, 639) & ~1;
  m.y = std::clamp(m.y, 0, 199);
  m.buttons &= 7;
  return m;
}

double Machine::timer() {
  const double seconds = host_->timeOfDay();
  host_->idle();
  return seconds;
}

void Machine::beep() { host_->beep(); }

Music& Machine::music() {
  if (!music_) music_ = std::make_unique<Music>(*host_);
  return *music_;
}

Dos& Machine::dos() {
  if (!dos_) dos_ = std::make_unique<Dos>(*this);
  return *dos_;
}

bool Machine::inputRedirected() const { return host_->inputRedirected(); }
bool Machine::outputRedirected() const { return host_->outputRedirected(); }

void Machine::trace(std::string_view line) { host_->trace(line); }

}  // namespace pc
