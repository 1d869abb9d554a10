// The real host: the SDL window for the graphics modes, the terminal for text mode until the
// window is open and both after it, SDL audio for the music and the beep, the trace appended to
// VEKPC_TRACE.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "pc/devices.h"
#include "pc/display.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/monotonic.h"
#include "pc/sdl_audio.h"
#include "pc/sdl_window.h"
#include "pc/synth_player.h"
#include "pc/terminal.h"

namespace pc {

namespace {

// How long a poll yields while input it has not taken yet waits.
constexpr double YieldSeconds = 0.001;
// How often a polling loop takes the window's events: often enough that no key waits noticeably,
// seldom enough that asking the X server is no cost beside the loop's sleeps.
constexpr double PumpSeconds = 0.002;
// How long a typed line's wait for the window's next event lasts at most.
constexpr int LineWaitMs = 14;

// The window as the graphics modes' screen, keyboard and mouse.
class WindowScreen : public Screen, public Keyboard {
 public:
  WindowScreen(SdlWindow& window, const Display& display) : window_(window), display_(display) {}

  bool canShow(VideoMode) override { return window_.open(); }
  void entered(VideoMode) override {
    window_.open();
    window_.show();
    window_.present(display_);
  }
  // The window stays open for the text screens that follow; it closes as the program ends.
  void left() override {}
  void pump(bool always) override {
    if (window_.isOpen() && (always || monotonicSeconds() - lastPump_ >= PumpSeconds)) {
      window_.pump();
      lastPump_ = monotonicSeconds();
    }
    if (window_.takeCloseRequest()) endProgram(0);
  }
  bool changed() const override { return window_.isOpen() && window_.changed(display_); }
  bool present() override {
    const uint64_t before = window_.presents();
    window_.present(display_);
    return window_.presents() != before;
  }
  void waitForInput(double seconds) override {
    const double until = monotonicSeconds() + seconds;
    if (!window_.isOpen()) {
      sleepUntilMonotonic(until);
      return;
    }
    if (window_.hasKey()) {
      sleepUntilMonotonic(std::min(until, monotonicSeconds() + YieldSeconds));
      return;
    }
    // Whole milliseconds, rounded up: a wait of none would only poll, and the caller ask again.
    window_.waitEvents(static_cast<int>(std::ceil(seconds * 1000 - 1e-6)));
    lastPump_ = monotonicSeconds();
  }
  bool echoSeen() const override { return true; }
  Keyboard& keyboard() override { return *this; }
  MouseState mouse() override { return window_.mouse(); }
  void setMouseCursorVisible(bool visible) override { window_.setCursorVisible(visible); }

  // A key read ends the program's pass over its input (and its mouse reads).
  bool pollKey(std::string& key) override {
    window_.mousePassEnded();
    return window_.popKey(key);
  }
  bool keyWaiting() override {
    window_.mousePassEnded();
    return window_.hasKey();
  }
  std::string waitKey() override {
    for (;;) {
      pump(true);
      std::string key;
      if (window_.popKey(key)) return key;
      // The text cursor blinks while the line is awaited.
      if (window_.changed(display_)) window_.present(display_);
      window_.waitEvents(LineWaitMs);
    }
  }
  std::optional<WholeLine> wholeLine(bool) override { return std::nullopt; }
  void flushKeys() override {
    window_.pump();
    window_.clearKeys();
  }
  // Typed text comes as text events only while a line is typed.
  void lineTyping(bool on) override { window_.setTextInput(on); }

 private:
  SdlWindow& window_;
  const Display& display_;
  double lastPump_ = 0;
};

// The text modes' screen and keyboard: the terminal, until a graphics mode has opened the window.
// From then on the window shows the text screen and gives the keys, where the player is looking,
// and the terminal still gets the text, so that the last words stay there after the window closes.
class TextModeScreen : public Screen, public Keyboard {
 public:
  TextModeScreen(Terminal& terminal, SdlWindow& window, WindowScreen& windowScreen,
                 Display& display)
      : terminal_(terminal), window_(window), windowScreen_(windowScreen), display_(display) {
    terminal_.setDisplay(&display);
    display.setTextSink(&terminal_.sink());
  }

  bool canShow(VideoMode) override { return true; }
  void entered(VideoMode) override { terminal_.flushOutput(); }
  // The text that follows a graphics screen belongs to another screen.
  void left() override { terminal_.graphicsEntered(); }
  void pump(bool always) override {
    if (inWindow()) windowScreen_.pump(always);
  }
  bool changed() const override {
    return terminal_.outputPending() || (inWindow() && window_.changed(display_));
  }
  bool present() override {
    const bool written = terminal_.outputPending();
    terminal_.flushOutput();
    return (inWindow() && windowScreen_.present()) || written;
  }
  // The keys come from where the text is shown.
  void waitForInput(double seconds) override {
    if (inWindow())
      windowScreen_.waitForInput(seconds);
    else
      terminal_.waitForInput(seconds, YieldSeconds);
  }
  bool echoSeen() const override { return inWindow() || terminal_.outputIsTerminal(); }
  Keyboard& keyboard() override { return inWindow() ? windowScreen_.keyboard() : *this; }

  bool pollKey(std::string& key) override { return terminal_.pollKey(key); }
  bool keyWaiting() override { return terminal_.keyWaiting(); }
  std::string waitKey() override { return terminal_.waitKey(); }
  std::optional<WholeLine> wholeLine(bool echoSeen) override {
    if (terminal_.inputIsTerminal()) {
      // With the output redirected our echo goes there, so the terminal's own editing shows the
      // typing.
      if (echoSeen) return std::nullopt;
      return WholeLine{terminal_.readCookedLine(), 0};
    }
    const long number = terminal_.linesTaken() + 1;
    return WholeLine{terminal_.readRawLine(), number};
  }
  void flushKeys() override { terminal_.flushKeys(); }

 private:
  bool inWindow() const { return window_.isOpen(); }

  Terminal& terminal_;
  SdlWindow& window_;
  WindowScreen& windowScreen_;
  const Display& display_;
};

class RealClock : public Clock {
 public:
  RealClock() : start_(monotonicSeconds()) {}
  void idle(double seconds, Screen& wakeOn) override {
    // A yield of a millisecond is a plain sleep: the next poll comes that soon and takes the
    // events itself. Only a longer wait asks the screen to end it when input comes.
    if (seconds <= YieldSeconds)
      sleepUntilMonotonic(monotonicSeconds() + seconds);
    else
      wakeOn.waitForInput(seconds);
  }
  void waitTick() override {
    const double now = monotonicSeconds() - start_;
    sleepUntilMonotonic(start_ + (std::floor(now * RetraceHertz) + 1) / RetraceHertz);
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

 private:
  double start_;
};

// The audio device, opened the first time something wants to sound.
class Audio {
 public:
  SdlAudio* get() {
    if (!tried_) {
      tried_ = true;
      audio_ = std::make_unique<SdlAudio>();
      if (!audio_->isOpen()) audio_.reset();
    }
    return audio_.get();
  }

 private:
  bool tried_ = false;
  std::unique_ptr<SdlAudio> audio_;
};

class TerminalBell : public Speaker {
 public:
  explicit TerminalBell(Terminal& terminal) : terminal_(terminal) {}
  void beep() override { terminal_.bell(); }

 private:
  Terminal& terminal_;
};

class ToneBeep : public Speaker {
 public:
  explicit ToneBeep(Audio& audio) : audio_(audio) {}
  void beep() override {
    if (SdlAudio* a = audio_.get()) a->beep();
  }

 private:
  Audio& audio_;
};

void writeFully(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

class RealHost : public Session {
 public:
  RealHost(const std::string& programName, Display& display)
      : window_(programName),
        graphicsScreen_(window_, display),
        textScreen_(terminal_, window_, graphicsScreen_, display),
        bell_(terminal_),
        tone_(audio_),
        songs_([this]() -> AudioOutput* { return audio_.get(); }) {
    if (const char* path = std::getenv("VEKPC_TRACE"); path && *path)
      traceFd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }

  ~RealHost() override {
    window_.close();
    terminal_.restore();
    if (traceFd_ >= 0) ::close(traceFd_);
  }

  Devices devices(std::shared_ptr<RealHost> self) {
    Devices d;
    d.textScreen = &textScreen_;
    d.graphicsScreen = &graphicsScreen_;
    d.clock = &clock_;
    // The bell where a terminal shows the output, a short tone otherwise.
    d.speaker = terminal_.outputIsTerminal() ? static_cast<Speaker*>(&bell_) : &tone_;
    d.songs = &songs_;
    d.session = this;
    d.owner = std::move(self);
    return d;
  }

  // While the window is open it is the keyboard and the screen, whatever standard input and
  // output are.
  bool inputRedirected() const override { return !terminal_.inputIsTerminal() && !window_.isOpen(); }
  bool outputRedirected() const override {
    return !terminal_.outputIsTerminal() && !window_.isOpen();
  }

  void trace(std::string_view line) override {
    if (traceFd_ < 0) return;
    std::string text(line);
    text += '\n';
    // One write per line, so that the lines of child processes appending to the same file never
    // mix inside a line.
    writeFully(traceFd_, text);
  }

  void errorLine(std::string_view line) override {
    terminal_.flushOutput();  // what the program printed before comes first
    std::string text(line);
    text += '\n';
    writeFully(STDERR_FILENO, text);
  }

  void suspendForChild() override {
    terminal_.suspend();
    windowWasShown_ = window_.isOpen();
    window_.hide();
  }

  void resumeAfterChild() override {
    terminal_.resume();
    if (windowWasShown_) window_.show();
  }

  void programEnding(int) override {
    // The player typed into the window; what reached the terminal meanwhile was not for the shell.
    if (window_.isOpen()) terminal_.discardTypeAhead();
    terminal_.restore();
    window_.close();
  }

 private:
  // Declared first, destroyed last: the players and screens use them.
  Terminal terminal_;
  SdlWindow window_;
  Audio audio_;
  WindowScreen graphicsScreen_;
  TextModeScreen textScreen_;
  RealClock clock_;
  TerminalBell bell_;
  ToneBeep tone_;
  SynthPlayer songs_;
  bool windowWasShown_ = false;
  int traceFd_ = -1;
};

}  // namespace

Host makeRealHost(const std::string& programName) {
  return [programName](Display& display) {
    auto host = std::make_shared<RealHost>(programName, display);
    return host->devices(host);
  };
}

}  // namespace pc
