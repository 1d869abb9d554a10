#include "pc/replay_host.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "pc/command_interpreter.h"
#include "pc/devices.h"
#include "pc/host.h"
#include "pc/keys.h"
#include "pc/png.h"
#include "pc/text_path.h"

namespace pc {

namespace {

// Virtual time counts in 1/70000 s, so that both a millisecond (70) and a retrace tick (1000) are
// whole numbers and no rounding ever creeps into a long run.
using Units = int64_t;
constexpr Units UnitsPerMs = 70;
constexpr Units UnitsPerSecond = 70000;
constexpr Units UnitsPerTick = UnitsPerSecond / RetraceHertz;
static_assert(UnitsPerTick * RetraceHertz == UnitsPerSecond);
constexpr Units UnitsPerDay = UnitsPerSecond * 86400;
constexpr Units Noon = UnitsPerSecond * 12 * 3600;
// A mouse state is kept until the program has read it and polled the keyboard again; a program
// that is not reading the mouse at the moment gets the next command after this much time instead.
constexpr Units MouseHoldLimit = 100 * UnitsPerMs;
// Keys waiting in the buffer hold the script back only while the program reads the keyboard; a
// loop that reads just the mouse gets the next commands once the keyboard has been idle this long.
constexpr Units UnreadKeysLimit = 1000 * UnitsPerMs;
constexpr long long MaxMs = 1000LL * 3600 * 24 * 365;  // a year is plenty for any script

enum class Op { Key, Type, Line, Wait, Mouse, Snap, SnapAt, Clock, Drivers, Video };
enum class Adapter { None, Ega, Vga };

struct Command {
  Op op = Op::Key;
  std::string text;     // the keys, or the snapshot's name
  long long value = 0;  // milliseconds, seconds of the day, a driver code or an Adapter
  MouseState mouse;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<long long> number(std::string_view s, long long lo, long long hi) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<std::string> keyNamed(std::string_view arg) {
  // A single character stands for itself (a blank too, when it is all the line holds); control
  // characters only by their names.
  const std::string_view bare = arg.size() == 1 ? arg : trim(arg);
  if (bare.size() == 1) {
    const auto code = static_cast<unsigned char>(bare[0]);
    if (code < 32 || code == 127) return std::nullopt;
    return std::string(bare);
  }
  const std::string name = lower(bare);
  static const std::pair<const char*, int> named[] = {
      {"enter", KeyEnter}, {"esc", KeyEsc}, {"tab", KeyTab}, {"backspace", KeyBackspace},
      {"space", ' '},
  };
  for (const auto& [n, code] : named)
    if (name == n) return std::string(1, static_cast<char>(code));
  static const std::pair<const char*, int> scans[] = {
      {"up", scan::Up},         {"down", scan::Down},       {"left", scan::Left},
      {"right", scan::Right},   {"home", scan::Home},       {"end", scan::End},
      {"pgup", scan::PageUp},   {"pgdn", scan::PageDown},   {"ins", scan::Insert},
      {"insert", scan::Insert}, {"del", scan::Delete},      {"delete", scan::Delete},
      {"f11", scan::F11},       {"f12", scan::F12},
  };
  for (const auto& [n, code] : scans)
    if (name == n) return extendedKey(code);
  if (name.size() >= 2 && name[0] == 'f') {
    if (const auto f = number(std::string_view(name).substr(1), 1, 10))
      return extendedKey(scan::F1 - 1 + static_cast<int>(*f));
  }
  // One character written in UTF-8 is one key of the code page.
  const std::string cp437 = utf8ToCp437(bare);
  if (cp437.size() == 1) return cp437;
  return std::nullopt;
}

std::optional<long long> clockReading(std::string_view s) {
  const size_t a = s.find(':');
  const size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto h = number(s.substr(0, a), 0, 23);
  const auto m = number(s.substr(a + 1, b - a - 1), 0, 59);
  const auto sec = number(s.substr(b + 1), 0, 59);
  if (!h || !m || !sec) return std::nullopt;
  return *h * 3600 + *m * 60 + *sec;
}

// The text of `type` and `line` is UTF-8 in the script and code page 437 for the program. A NUL
// is dropped: it would pose as the first half of an extended key.
std::string keysOf(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string keys = ascii ? std::string(text) : utf8ToCp437(text);
  keys.erase(std::remove(keys.begin(), keys.end(), '\0'), keys.end());
  return keys;
}

std::optional<Command> parseCommand(std::string_view line) {
  size_t cut = 0;
  while (cut < line.size() && line[cut] != ' ' && line[cut] != '\t') ++cut;
  const std::string word = lower(line.substr(0, cut));
  // The rest of the line after the one separator that follows the command word, as it stands.
  const std::string_view rest = cut < line.size() ? line.substr(cut + 1) : std::string_view();
  const std::vector<std::string> args = splitCommandWords(rest);
  Command c;
  if (word == "key") {
    const auto key = keyNamed(rest);
    if (!key) return std::nullopt;
    c.op = Op::Key;
    c.text = *key;
  } else if (word == "type" || word == "line") {
    c.op = word == "type" ? Op::Type : Op::Line;
    c.text = keysOf(rest);
    if (c.op == Op::Line) c.text.push_back(KeyEnter);
  } else if (word == "wait") {
    const auto ms = args.size() == 1 ? number(args[0], 0, MaxMs) : std::nullopt;
    if (!ms) return std::nullopt;
    c.op = Op::Wait;
    c.value = *ms;
  } else if (word == "mouse") {
    if (args.size() != 3) return std::nullopt;
    const auto x = number(args[0], 0, 639), y = number(args[1], 0, 199),
               b = number(args[2], 0, 7);
    if (!x || !y || !b) return std::nullopt;
    c.op = Op::Mouse;
    c.mouse = MouseState{static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*b)};
  } else if (word == "snap") {
    c.op = Op::Snap;
    c.text = std::string(trim(rest));
    if (c.text.empty()) return std::nullopt;
  } else if (word == "snapat") {
    if (args.size() < 2) return std::nullopt;
    const auto ms = number(args[0], 0, MaxMs);
    if (!ms) return std::nullopt;
    c.op = Op::SnapAt;
    c.value = *ms;
    c.text = std::string(trim(trim(rest).substr(args[0].size())));
  } else if (word == "clock") {
    const auto seconds = args.size() == 1 ? clockReading(args[0]) : std::nullopt;
    if (!seconds) return std::nullopt;
    c.op = Op::Clock;
    c.value = *seconds;
  } else if (word == "drivers") {
    if (args.size() != 1) return std::nullopt;
    const std::string which = lower(args[0]);
    c.op = Op::Drivers;
    if (which == "both") c.value = 257;
    else if (which == "midi") c.value = 256;
    else if (which == "sound") c.value = 1;
    else if (which == "none") c.value = 0;
    else return std::nullopt;
  } else if (word == "video") {
    if (args.size() != 1) return std::nullopt;
    const std::string which = lower(args[0]);
    c.op = Op::Video;
    if (which == "vga") c.value = static_cast<long long>(Adapter::Vga);
    else if (which == "ega") c.value = static_cast<long long>(Adapter::Ega);
    else if (which == "none") c.value = static_cast<long long>(Adapter::None);
    else return std::nullopt;
  } else {
    return std::nullopt;
  }
  return c;
}

class ReplayHost : public Keyboard, public Clock, public SongPlayer, public Session {
 public:
  ReplayHost(const ReplayOptions& o, Display& display)
      : snapDir_(o.snapDir.empty() ? "." : o.snapDir),
        textOut_(o.textOut ? *o.textOut : std::cout),
        errorOut_(o.errorOut ? *o.errorOut : std::cerr),
        // Written at once: a test reads the stream while the program runs.
        text_(false, [this](std::string_view bytes) { textOut_ << bytes; }, 0),
        display_(display),
        textScreen_(*this, false),
        graphicsScreen_(*this, true) {
    display.setTextSink(&text_);
    if (!o.tracePath.empty()) {
      trace_.open(o.tracePath, std::ios::app);
      if (!trace_) errorOut_ << "replay: cannot write the trace " << o.tracePath << "\n";
    }
    parseScript(o.scriptText);
    // What the adapter, the drivers and the clock are is settled before the program looks: the
    // settings that stand before the first input of the script apply from the start.
    while (next_ < commands_.size()) {
      const Command& c = commands_[next_];
      if (c.op != Op::Clock && c.op != Op::Drivers && c.op != Op::Video && c.op != Op::SnapAt)
        break;
      applySetting(c);
      ++next_;
    }
  }

  ~ReplayHost() override { textOut_.flush(); }

  Devices devices(std::shared_ptr<ReplayHost> self) {
    Devices d;
    d.textScreen = &textScreen_;
    d.graphicsScreen = &graphicsScreen_;
    d.clock = this;
    d.songs = this;
    d.session = this;
    d.owner = std::move(self);
    return d;
  }

  // ---- the keyboard ----
  bool pollKey(std::string& key) override {
    if (!keyWaiting()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
  }

  // Looking counts as reading the keyboard: commands are taken by the same rules, and a key
  // command's key then waits in the buffer until something takes it.
  bool keyWaiting() override {
    lastKeyboardRead_ = now_;
    if (keys_.empty()) take(true);
    if (keys_.empty()) {
      if (scriptUsedUp()) scriptEnded();
      return false;
    }
    return true;
  }

  std::string waitKey() override {
    for (;;) {
      lastKeyboardRead_ = now_;
      if (keys_.empty()) take(true);
      if (keys_.empty()) {
        if (scriptUsedUp()) scriptEnded();
        passMillisecond();  // the program waits for the line while virtual time goes on
        continue;
      }
      std::string key = keys_.front();
      keys_.pop_front();
      return key;
    }
  }

  // The script's keys are typed one by one, as on a keyboard.
  std::optional<WholeLine> wholeLine(bool) override { return std::nullopt; }

  void flushKeys() override {
    keys_.clear();
    lastKeyboardRead_ = now_;
  }

  MouseState mouse() {
    if (!mouseHeld_ || now_ - mouseHeldSince_ >= MouseHoldLimit) {
      take(false);
      if ((keys_.empty() || keysUnread()) && scriptUsedUp()) scriptEnded();
    }
    if (mouseHeld_) mouseSeen_ = true;
    return mouse_;
  }

  bool canShow(VideoMode mode) const {
    switch (mode) {
      case VideoMode::Ega16: return adapter_ != Adapter::None;
      case VideoMode::Vga256: return adapter_ == Adapter::Vga;
      default: return true;
    }
  }

  void graphicsEntered() { text_.graphicsEntered(); }

  // ---- the virtual clock ----
  void idle(double, Screen&) override { passMillisecond(); }
  void passMillisecond() {
    now_ += UnitsPerMs;
    snapshotsDue();
  }
  void waitTick() override {
    now_ = (now_ / UnitsPerTick + 1) * UnitsPerTick;
    snapshotsDue();
  }
  double timeOfDay() override {
    return static_cast<double>((clockBase_ + now_) % UnitsPerDay) / UnitsPerSecond;
  }
  double elapsed() override { return static_cast<double>(now_) / UnitsPerSecond; }

  // ---- songs: silent, for their exact length on the virtual clock ----
  int driverCode() override { return drivers_; }
  bool play(const std::string&, double, bool) override { return true; }
  void stop() override {}
  State state(double played, double seconds) override {
    // A hair of slack so that a clock kept in floating point ends the song on its last
    // millisecond, not one poll later.
    return played + 1e-9 >= seconds ? State::Ended : State::Playing;
  }

  // ---- the session ----
  bool inputRedirected() const override { return true; }
  bool outputRedirected() const override { return true; }

  void trace(std::string_view line) override {
    if (!trace_.is_open()) return;
    trace_ << line << '\n';
    trace_.flush();  // a child process appends to the same file
  }

  void errorLine(std::string_view line) override {
    textOut_.flush();
    errorOut_ << line << '\n';
  }

  void suspendForChild() override {
    text_.release();
    textOut_.flush();
  }
  void resumeAfterChild() override {}

  void programEnding(int) override {
    // A snapshot the program did not live to ask for input for shows the screen it left.
    while (next_ < commands_.size() &&
           (commands_[next_].op == Op::Snap || commands_[next_].op == Op::SnapAt)) {
      if (commands_[next_].op == Op::Snap) writeSnapshot(display_, commands_[next_].text);
      ++next_;
    }
    writeRemainingSnapshots(display_);
    text_.release();
    textOut_.flush();
  }

 private:
  struct TimedSnapshot {
    Units at = 0;
    std::string name;
  };

  void parseScript(const std::string& text) {
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      start = end + 1;
      ++lineNumber;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      if (trim(line).empty() || line.front() == '#') continue;
      const auto command = parseCommand(line);
      if (!command) {
        errorOut_ << "replay: line " << lineNumber << " ignored: " << line << "\n";
        continue;
      }
      commands_.push_back(*command);
      if (command->op == Op::SnapAt)
        timed_.push_back(TimedSnapshot{command->value * UnitsPerMs, command->text});
    }
    std::stable_sort(timed_.begin(), timed_.end(),
                     [](const TimedSnapshot& a, const TimedSnapshot& b) { return a.at < b.at; });
  }

  void applySetting(const Command& c) {
    switch (c.op) {
      case Op::Clock:
        if (keyTaken_) {
          errorOut_ << "replay: clock after the first key ignored\n";
          break;
        }
        // The time of day reads c.value now; elapsed time goes on untouched.
        clockBase_ = ((c.value * UnitsPerSecond - now_) % UnitsPerDay + UnitsPerDay) % UnitsPerDay;
        break;
      case Op::Drivers: drivers_ = static_cast<int>(c.value); break;
      case Op::Video: adapter_ = static_cast<Adapter>(c.value); break;
      default: break;
    }
  }

  // Takes commands while the keyboard buffer is empty, up to and including the next one that
  // gives the program input or time to wait.
  void take(bool keyboardRead) {
    snapshotsDue();
    if (mouseHeld_) {
      const bool release =
          (keyboardRead && mouseSeen_) || now_ - mouseHeldSince_ >= MouseHoldLimit;
      if (!release) return;
      mouseHeld_ = false;
    }
    const bool bufferHoldsBack = !keys_.empty() && (keyboardRead || !keysUnread());
    if (bufferHoldsBack) return;
    while (next_ < commands_.size() && now_ >= waitUntil_) {
      const Command& c = commands_[next_++];
      switch (c.op) {
        case Op::Key:
        case Op::Type:
        case Op::Line:
          if (c.op == Op::Key) {
            keys_.push_back(c.text);
          } else {
            for (char ch : c.text) keys_.emplace_back(1, ch);
          }
          keyTaken_ = true;
          return;
        case Op::Wait:
          waitUntil_ = now_ + c.value * UnitsPerMs;
          return;
        case Op::Mouse:
          mouse_ = c.mouse;
          mouseHeld_ = true;
          mouseSeen_ = false;
          mouseHeldSince_ = now_;
          return;
        case Op::Snap:
          writeSnapshot(display_, c.text);
          break;
        case Op::SnapAt: break;  // collected at the start
        case Op::Clock:
        case Op::Drivers:
        case Op::Video: applySetting(c); break;
      }
    }
  }

  bool keysUnread() const { return now_ - lastKeyboardRead_ >= UnreadKeysLimit; }

  // Nothing is left for the program: no command, no wait running, no mouse state it has yet to
  // see and no timed snapshot still to come (the program runs on until the last one is taken).
  bool scriptUsedUp() const {
    return next_ >= commands_.size() && now_ >= waitUntil_ && !mouseHeld_ &&
           nextTimed_ >= timed_.size();
  }

  [[noreturn]] void scriptEnded() {
    writeRemainingSnapshots(display_);
    text_.release();
    textOut_.flush();
    errorOut_ << "replay: script ended\n";
    errorOut_.flush();
    throw ProgramEnd{124};
  }

  void snapshotsDue() {
    while (nextTimed_ < timed_.size() && timed_[nextTimed_].at <= now_)
      writeSnapshot(display_, timed_[nextTimed_++].name);
  }

  void writeRemainingSnapshots(const Display& display) {
    while (nextTimed_ < timed_.size()) writeSnapshot(display, timed_[nextTimed_++].name);
  }

  void writeSnapshot(const Display& display, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(snapDir_) / name;
    std::error_code ec;
    if (base.has_parent_path()) fs::create_directories(base.parent_path(), ec);

    std::string text;
    for (int row = 1; row <= Display::TextRows; ++row) {
      text += cp437ToUtf8(display.rowText(row));
      text += '\n';
    }
    const bool ok = writeFile(base.string() + ".png", snapshotPng(display)) &&
                    writeFile(base.string() + ".txt", text);
    if (!ok) {
      errorOut_ << "replay: cannot write the snapshot " << base.string() << "\n";
      return;
    }
    trace("snap " + name);
  }

  static bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
  }

  static std::string snapshotPng(const Display& display) {
    std::string rgb;
    const auto put = [&rgb](Rgb c) {
      rgb.push_back(static_cast<char>(c.r));
      rgb.push_back(static_cast<char>(c.g));
      rgb.push_back(static_cast<char>(c.b));
    };
    if (display.isGraphics()) {
      rgb.reserve(Display::Width * Display::Height * 3);
      const uint8_t* pixels = display.framebuffer();
      for (int i = 0; i < Display::Width * Display::Height; ++i) put(display.shownColor(pixels[i]));
      return encodePng(Display::Width, Display::Height, rgb);
    }
    // The text screen drawn with the 8 x 8 font in each cell's colours: 640 x 200.
    const int columns = display.columns();
    const int width = columns * 8, height = Display::TextRows * 8;
    const auto& font = font8x8();
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int column = 1; column <= columns; ++column) {
        const TextCell& cell = display.cell(y / 8 + 1, column);
        const uint8_t bits = font[cell.ch * 8 + y % 8];
        const Rgb fg = standardColor(cell.fg & 15), bg = standardColor(cell.bg & 15);
        for (int x = 0; x < 8; ++x) put((bits & (0x80 >> x)) ? fg : bg);
      }
    }
    return encodePng(width, height, rgb);
  }

  const std::string snapDir_;
  std::ostream& textOut_;
  std::ostream& errorOut_;
  TextOutput text_;
  std::ofstream trace_;
  const Display& display_;
  // The headless screens: text modes write plain lines, graphics modes nothing; a typed line's
  // echo is seen only in a snapshot of a graphics screen.
  class ReplayScreen : public Screen {
   public:
    ReplayScreen(ReplayHost& host, bool graphics) : host_(host), graphics_(graphics) {}
    bool canShow(VideoMode mode) override { return host_.canShow(mode); }
    void entered(VideoMode) override {}
    void left() override {
      if (!graphics_) host_.graphicsEntered();
    }
    void pump(bool) override {}
    bool changed() const override { return false; }
    bool present() override { return false; }
    void waitForInput(double) override {}
    bool echoSeen() const override { return graphics_; }
    Keyboard& keyboard() override { return host_; }
    MouseState mouse() override { return host_.mouse(); }

   private:
    ReplayHost& host_;
    bool graphics_;
  };
  ReplayScreen textScreen_;
  ReplayScreen graphicsScreen_;

  std::vector<Command> commands_;
  size_t next_ = 0;
  std::vector<TimedSnapshot> timed_;
  size_t nextTimed_ = 0;

  std::deque<std::string> keys_;
  bool keyTaken_ = false;
  MouseState mouse_{320, 100, 0};  // where the driver puts the cursor on reset
  bool mouseHeld_ = false, mouseSeen_ = false;
  Units mouseHeldSince_ = 0;
  Units lastKeyboardRead_ = 0;

  Units now_ = 0;
  Units waitUntil_ = 0;
  Units clockBase_ = Noon;
  int drivers_ = 257;
  Adapter adapter_ = Adapter::Vga;
  bool ended_ = false;
};

}  // namespace

Host makeReplayHost(const ReplayOptions& options) {
  return [options](Display& display) {
    auto host = std::make_shared<ReplayHost>(options, display);
    return host->devices(host);
  };
}

Host makeReplayHost(const std::string& programName, const std::string& scriptText,
                    const std::string& snapDir, const std::string& tracePath) {
  ReplayOptions options;
  options.programName = programName;
  options.scriptText = scriptText;
  options.snapDir = snapDir;
  options.tracePath = tracePath;
  return makeReplayHost(options);
}

}  // namespace pc
