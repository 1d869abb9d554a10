// The real host: the SDL window for the graphics modes, the terminal for text mode, SDL audio for
// the music and the beep.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "pc/display.h"
#include "pc/failure.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/sdl_audio.h"
#include "pc/sdl_window.h"
#include "pc/terminal.h"

namespace pc {

namespace {

constexpr double TickHertz = 70;
constexpr double FrameSeconds = 1 / TickHertz;
constexpr double IdleSeconds = 0.001;
// A loop that has found no key for this long is waiting for a person, not for a song or the
// clock's next second: it yields a little longer per poll, which halves its wake-ups.
constexpr double QuietAfterSeconds = 0.5;
constexpr double QuietIdleSeconds = 0.0025;
// How often a polling loop takes the window's events: often enough that no key waits noticeably,
// seldom enough that asking the X server is no cost beside the loop's sleeps.
constexpr double PumpSeconds = 0.002;

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleepUntil(double monotonicTime) {
  if (monotonicSeconds() >= monotonicTime) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(std::floor(monotonicTime));
  ts.tv_nsec = static_cast<long>((monotonicTime - std::floor(monotonicTime)) * 1e9);
  if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

bool isGraphicsMode(VideoMode mode) { return mode == VideoMode::Ega16 || mode == VideoMode::Vga256; }

// Typed text from a pipe or from the terminal's own line editing, as the PC's characters.
std::string typedLine(const std::string& utf8, bool sevenBitOnly) {
  std::string line;
  for (char ch : utf8ToCp437(utf8)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (sevenBitOnly && c >= 128) continue;
    line += ch;
  }
  return line;
}

class RealHost : public Host {
 public:
  explicit RealHost(const std::string& programName) : window_(programName), start_(monotonicSeconds()) {
    if (const char* path = std::getenv("VEKPC_TRACE"); path && *path)
      traceFd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }

  ~RealHost() override {
    window_.close();
    audio_.reset();
    terminal_.restore();
    if (traceFd_ >= 0) ::close(traceFd_);
  }

  bool isReplay() const override { return false; }

  // ---- video ----

  bool canShow(VideoMode mode) override {
    if (!isGraphicsMode(mode)) return true;
    // What the text screen showed (a listing before a picture) is on the terminal before the
    // window takes the eye.
    terminal_.flushOutput();
    return window_.open();
  }

  void modeEntered(Display& display, VideoMode mode) override {
    display_ = &display;
    terminal_.setDisplay(&display);
    // The display hands text to the sink in the text modes only, so it stays attached: entering
    // 80-column text from a graphics mode then clears the terminal as it should.
    display.setTextSink(&terminal_.sink());
    graphics_ = isGraphicsMode(mode);
    if (graphics_) {
      window_.open();
      window_.show();
      window_.present(display);
    } else {
      window_.close();
      terminal_.flushOutput();
    }
  }

  void present(const Display& display) override {
    if (windowShown()) {
      if (window_.changed(display)) window_.present(display);
    } else {
      terminal_.flushOutput();
    }
  }

  void setMouseCursorVisible(bool visible) override { window_.setCursorVisible(visible); }

  // ---- input ----

  bool pollKey(Display& display, std::string& key) override {
    display_ = &display;
    if (windowShown() && monotonicSeconds() - lastPump_ >= PumpSeconds) pumpWindow();
    endIfClosed();
    const bool got = windowShown() ? (presentIfDue(), window_.popKey(key)) : terminal_.pollKey(key);
    if (got) lastKey_ = monotonicSeconds();
    return got;
  }

  bool keyWaiting(Display& display) override {
    display_ = &display;
    if (windowShown() && monotonicSeconds() - lastPump_ >= PumpSeconds) pumpWindow();
    endIfClosed();
    if (windowShown()) {
      presentIfDue();
      return window_.hasKey();
    }
    return terminal_.keyWaiting();
  }

  std::string readLine(Display& display, bool sevenBitOnly) override {
    display_ = &display;
    endIfClosed();
    if (windowShown()) return readWindowLine(display, sevenBitOnly);
    if (!terminal_.inputIsTerminal() || !terminal_.outputIsTerminal()) {
      // With the output redirected our echo goes there, so the terminal's own editing shows the
      // typing.
      const std::string typed =
          terminal_.inputIsTerminal() ? terminal_.readCookedLine() : terminal_.readRawLine();
      const std::string line = typedLine(typed, sevenBitOnly);
      display.print(line);
      display.newLine();
      terminal_.flushOutput();
      return line;
    }
    LineEditor editor(display, sevenBitOnly);
    for (;;) {
      terminal_.flushOutput();
      if (editor.key(terminal_.waitKey())) break;
    }
    terminal_.flushOutput();
    return editor.text();
  }

  void flushKeys() override {
    if (windowShown()) {
      window_.pump();
      window_.clearKeys();
    } else {
      terminal_.flushKeys();
    }
  }

  MouseState mouse() override {
    if (windowShown() && monotonicSeconds() - lastPump_ >= PumpSeconds) pumpWindow();
    return window_.mouse();
  }

  bool inputRedirected() const override { return !terminal_.inputIsTerminal(); }
  bool outputRedirected() const override { return !terminal_.outputIsTerminal(); }

  // ---- time ----

  void idle() override {
    if (windowShown() && monotonicSeconds() - lastPump_ >= PumpSeconds) pumpWindow();
    endIfClosed();
    if (windowShown()) presentIfDue();
    else terminal_.flushOutput();
    const double now = monotonicSeconds();
    sleepUntil(now + (now - lastKey_ >= QuietAfterSeconds ? QuietIdleSeconds : IdleSeconds));
  }

  void waitTick() override {
    if (windowShown()) pumpWindow();
    endIfClosed();
    if (windowShown()) {
      if (display_ && window_.changed(*display_)) window_.present(*display_);
    } else {
      terminal_.flushOutput();
    }
    const double now = monotonicSeconds() - start_;
    sleepUntil(start_ + (std::floor(now * TickHertz) + 1) / TickHertz);
  }

  double timeOfDay() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(ts.tv_nsec) * 1e-9;
  }

  double elapsed() override { return monotonicSeconds() - start_; }

  // ---- sound ----

  void beep() override {
    trace("beep");
    if (terminal_.outputIsTerminal()) {
      terminal_.bell();
    } else if (SdlAudio* a = openAudio()) {
      a->beep();
    }
  }

  int musicDriverCode() override { return -1; }

  AudioOutput* audio() override { return openAudio(); }

  // ---- processes ----

  void suspendForChild() override {
    terminal_.suspend();
    window_.hide();
  }

  void resumeAfterChild() override {
    terminal_.resume();
    if (graphics_) window_.show();
  }

  // ---- tracing and the end ----

  void trace(std::string_view line) override {
    if (traceFd_ < 0) return;
    std::string text(line);
    text += '\n';
    // One write per line, so that the lines of child processes appending to the same file never
    // mix inside a line.
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      const ssize_t n = ::write(traceFd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

  void programEnding(const Display&, int status) override {
    terminal_.restore();
    window_.close();
    graphics_ = false;
    trace("exit " + std::to_string(status));
  }

 private:
  bool windowShown() const { return graphics_ && window_.isOpen(); }

  // Takes the window's events; a close request ends the program at the next key read, line, idle
  // or tick, whatever mode it is in by then.
  void pumpWindow() {
    window_.pump();
    lastPump_ = monotonicSeconds();
  }
  void endIfClosed() {
    if (window_.takeCloseRequest()) endProgram(0);
  }

  void presentIfDue() {
    if (!display_ || !window_.changed(*display_)) return;
    if (monotonicSeconds() - window_.lastPresent() >= FrameSeconds) window_.present(*display_);
  }

  std::string readWindowLine(Display& display, bool sevenBitOnly) {
    // Keys pressed before the line began are keys, not text: take them first.
    pumpWindow();
    // Typed text comes as text events only while a line is typed.
    struct TextInput {
      SdlWindow& w;
      explicit TextInput(SdlWindow& window) : w(window) { w.setTextInput(true); }
      ~TextInput() { w.setTextInput(false); }
    } textInput(window_);
    LineEditor editor(display, sevenBitOnly);
    for (;;) {
      pumpWindow();
      endIfClosed();
      std::string key;
      while (window_.popKey(key))
        if (editor.key(key)) {
          window_.present(display);
          return editor.text();
        }
      if (window_.changed(display)) window_.present(display);
      window_.waitEvents(static_cast<int>(FrameSeconds * 1000));
    }
  }

  SdlAudio* openAudio() {
    if (!audioTried_) {
      audioTried_ = true;
      audio_ = std::make_unique<SdlAudio>();
      if (!audio_->isOpen()) audio_.reset();
    }
    return audio_.get();
  }

  Terminal terminal_;
  SdlWindow window_;
  std::unique_ptr<SdlAudio> audio_;
  bool audioTried_ = false;
  Display* display_ = nullptr;
  bool graphics_ = false;
  double start_;
  double lastPump_ = 0;
  double lastKey_ = 0;  // when the last key was taken (monotonic seconds)
  int traceFd_ = -1;
};

}  // namespace

std::unique_ptr<Host> makeRealHost(const std::string& programName) {
  return std::make_unique<RealHost>(programName);
}

}  // namespace pc
