// When the Machine presents the screen: at the retrace waits of a loop that paces itself by them,
// from the key reads and idle polls of any other loop within a frame of its drawing. Run on the
// replay host's virtual clock, with a graphics screen that records each present.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/replay_host.h"

namespace {

constexpr double Frame = 1.0 / 70;
// The virtual clock moves by 1 ms a poll, so a present comes at most that much past its moment.
constexpr double Poll = 0.001;

// The replay host's graphics screen, with every present written down: when it came and what the
// pixel at (0, 0) was then.
class RecordingScreen : public pc::Screen {
 public:
  struct Shown {
    double at;
    int pixel;
  };

  RecordingScreen(pc::Screen& replay, const pc::Display& display, pc::Clock& clock)
      : replay_(replay), display_(display), clock_(clock) {}

  bool canShow(pc::VideoMode mode) override { return replay_.canShow(mode); }
  void entered(pc::VideoMode mode) override { replay_.entered(mode); }
  void pump(bool always) override { replay_.pump(always); }
  bool changed() const override { return display_.generation() != shownGeneration_; }
  bool present() override {
    shownGeneration_ = display_.generation();
    shown.push_back({clock_.elapsed(), display_.point(0, 0)});
    return true;
  }
  void waitForInput(double) override {}
  bool echoSeen() const override { return true; }
  pc::Keyboard& keyboard() override { return replay_.keyboard(); }
  pc::MouseState mouse() override { return replay_.mouse(); }

  std::vector<Shown> shown;

 private:
  pc::Screen& replay_;
  const pc::Display& display_;
  pc::Clock& clock_;
  uint64_t shownGeneration_ = 0;
};

struct RecordedMachine {
  explicit RecordedMachine(const std::string& script) {
    pc::ReplayOptions options;
    options.programName = "test";
    options.scriptText = script;
    options.textOut = &out;
    options.errorOut = &err;
    const pc::Host replay = pc::makeReplayHost(options);
    machine = std::make_unique<pc::Machine>(
        [&](pc::Display& display) {
          pc::Devices devices = replay(display);
          auto recording = std::make_shared<RecordingScreen>(*devices.graphicsScreen, display, *devices.clock);
          screen = recording.get();
          devices.graphicsScreen = recording.get();
          devices.owner = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<RecordingScreen>>>(
              devices.owner, recording);
          return devices;
        },
        "test");
    machine->setMode(pc::VideoMode::Vga256);
  }

  std::ostringstream out, err;
  RecordingScreen* screen = nullptr;
  std::unique_ptr<pc::Machine> machine;
};

TEST(Pacing, ALoopPacedByTheRetraceIsShownAtItsWaitsOnly) {
  // The options menu's pass: a wait, a box drawn over the pointer, a key read, the pointer put
  // back, a wait. The key read comes more than a frame after the last present.
  RecordedMachine r("wait 100000\nkey x\n");
  pc::Machine& m = *r.machine;
  pc::Display& d = m.display();
  d.pset(0, 0, 9);
  for (int pass = 0; pass < 200; ++pass) {
    m.waitRetrace();
    d.pset(0, 0, 4);  // the box, without the pointer
    m.inkey();
    m.inkey();
    d.pset(0, 0, 9);  // the pointer back
    m.waitRetrace();
  }
  ASSERT_FALSE(r.screen->shown.empty());
  for (const RecordingScreen::Shown& s : r.screen->shown)
    EXPECT_EQ(s.pixel, 9) << "a frame without the pointer shown at " << s.at << " s";
}

TEST(Pacing, ALoopThatNeverWaitsIsShownWithinAFrameOfItsDrawing) {
  // What is drawn between key reads, and between mouse and clock reads, each after a lone
  // retrace wait too: shown within a frame.
  enum class Read { Key, Mouse, Clock };
  for (const bool waitedOnce : {false, true}) {
    for (const Read read : {Read::Key, Read::Mouse, Read::Clock}) {
      RecordedMachine r("wait 100000\nkey x\n");
      pc::Machine& m = *r.machine;
      pc::Display& d = m.display();
      if (waitedOnce) m.waitRetrace();
      for (int change = 1; change <= 40; ++change) {
        const double drawnAt = m.elapsed();
        d.pset(0, 0, change);
        const size_t before = r.screen->shown.size();
        while (r.screen->shown.size() == before && m.elapsed() < drawnAt + 1) {
          if (read == Read::Key) m.inkey();
          if (read == Read::Mouse) m.mouseRead();
          if (read == Read::Clock) m.timer();
        }
        ASSERT_GT(r.screen->shown.size(), before) << "change " << change << " never shown";
        const RecordingScreen::Shown& s = r.screen->shown.back();
        EXPECT_EQ(s.pixel, change);
        EXPECT_LE(s.at - drawnAt, Frame + Poll + 1e-9)
            << "change " << change << ", read " << static_cast<int>(read) << (waitedOnce ? ", after a wait" : "");
        // Some changes come soon after the last present, others long after it.
        for (int i = 0; i < change % 7; ++i) m.inkey();
      }
    }
  }
}

}  // namespace
