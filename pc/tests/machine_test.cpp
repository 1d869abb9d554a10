#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/replay_host.h"

namespace {

// A replay machine whose text output and warnings stay inside the test.
struct TestMachine {
  explicit TestMachine(const std::string& script) {
    pc::ReplayOptions options;
    options.programName = "test";
    options.scriptText = script;
    options.textOut = &out;
    options.errorOut = &err;
    machine = std::make_unique<pc::Machine>(pc::makeReplayHost(options), "test");
  }
  pc::Machine& operator*() { return *machine; }
  pc::Machine* operator->() { return machine.get(); }

  std::ostringstream out, err;
  std::unique_ptr<pc::Machine> machine;
};

TEST(Mouse, ResetHidesAndCentres) {
  TestMachine m("key x\n");
  m->mouseShow();  // before any reset the driver's cursor is hidden and a show reveals it
  EXPECT_TRUE(m->mouseCursorVisible());
  m->mouseReset();
  EXPECT_FALSE(m->mouseCursorVisible());
  const pc::MouseState s = m->mouseRead();
  EXPECT_EQ(s.x, 320);
  EXPECT_EQ(s.y, 100);
  EXPECT_EQ(s.buttons, 0);
}

TEST(Mouse, ShowAndHideNest) {
  TestMachine m("");
  m->mouseReset();
  // Each step: true for show, false for hide; then whether the cursor is visible.
  const std::pair<bool, bool> steps[] = {
      {true, true},    // one show after the reset's hide
      {true, true},    // an extra show is not stored up
      {false, false},  // so one hide is enough to hide it again
      {false, false},  // two hides deep
      {true, false},   // need two shows
      {true, true},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].first)
      m->mouseShow();
    else
      m->mouseHide();
    EXPECT_EQ(m->mouseCursorVisible(), steps[i].second) << "step " << i;
  }
  m->mouseHide();
  m->mouseReset();
  m->mouseShow();
  EXPECT_TRUE(m->mouseCursorVisible()) << "a reset forgets the nesting";
}

TEST(Mouse, ReadsInDriverUnits) {
  struct Case {
    const char* command;
    int x, y, buttons;
  };
  const Case cases[] = {
      {"mouse 0 0 0", 0, 0, 0},       {"mouse 1 0 1", 0, 0, 1},     {"mouse 3 7 2", 2, 7, 2},
      {"mouse 638 199 4", 638, 199, 4}, {"mouse 639 199 7", 638, 199, 7},
  };
  std::string script;
  for (const Case& c : cases) script += std::string(c.command) + "\n";
  script += "key q\n";
  TestMachine m(script);
  m->mouseReset();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const pc::MouseState s = m->mouseRead();
    EXPECT_EQ(s.x, c.x) << c.command;
    EXPECT_EQ(s.y, c.y) << c.command;
    EXPECT_EQ(s.buttons, c.buttons) << c.command;
    // The keyboard poll of the program's loop; the key comes once the last state was seen.
    EXPECT_EQ(m->inkey(), i + 1 < std::size(cases) ? "" : "q") << c.command;
  }
}

TEST(Random, SameSeedSameDraws) {
  pc::Random a, b;
  a.seed(43200.25);
  b.seed(43200.25);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.next(), b.next()) << "draw " << i;
}

TEST(Random, NearbySeedsStartDifferentSequences) {
  // Clock readings a tick apart, as two quick starts of a program would give.
  const double seeds[] = {0.0, 43200.0, 43200.0546875, 43200.109375, 86399.9};
  std::vector<std::vector<float>> runs;
  for (double s : seeds) {
    pc::Random r;
    r.seed(s);
    std::vector<float> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(r.next());
    runs.push_back(draws);
  }
  for (size_t i = 0; i < runs.size(); ++i)
    for (size_t j = i + 1; j < runs.size(); ++j)
      EXPECT_NE(runs[i], runs[j]) << seeds[i] << " and " << seeds[j];
}

TEST(Random, DrawsCoverTheRangeEvenly) {
  // The image viewer's backdrop draws colours 1..15 this way: every one must come up about as
  // often as the others.
  pc::Random r;
  r.seed(12345.678);
  constexpr int draws = 150000;
  std::array<int, 15> counts{};
  float lowest = 1, highest = 0;
  for (int i = 0; i < draws; ++i) {
    const float v = r.next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    ++counts[static_cast<size_t>(v * 15)];
  }
  for (size_t c = 0; c < counts.size(); ++c) {
    EXPECT_GT(counts[c], draws / 15 * 9 / 10) << "colour " << c + 1;
    EXPECT_LT(counts[c], draws / 15 * 11 / 10) << "colour " << c + 1;
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

TEST(Clock, TimerReadsTheVirtualDayAndLetsTimePass) {
  TestMachine m("");
  const double first = m->timer();
  EXPECT_DOUBLE_EQ(first, 12 * 3600.0);
  const double second = m->timer();
  EXPECT_NEAR(second - first, 0.001, 1e-9) << "every clock read is a poll of one millisecond";
}

TEST(Clock, FivePauseLoopEndsFiveSecondsLater) {
  // The loaders' pause: read the clock until it is five seconds on, nothing else.
  TestMachine m("");
  const double start = m->timer();
  int reads = 0;
  while (m->timer() < start + 5) ++reads;
  EXPECT_NEAR(m->elapsed(), 5.0, 0.002);
  EXPECT_NEAR(reads, 5000, 2);
}

TEST(Clock, DayWrapsAtMidnight) {
  TestMachine m("clock 23:59:59\n");
  EXPECT_DOUBLE_EQ(m->timer(), 86399.0);
  for (int i = 0; i < 1500; ++i) m->idle();
  const double t = m->timer();
  EXPECT_NEAR(t, 0.501, 1e-6);
}

}  // namespace
