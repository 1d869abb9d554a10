// The window's picture scaling (pure), and under a display (tests/window/run.sh runs these under
// Xvfb; elsewhere they are skipped) what a present costs and how the mouse's presses are read.
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "pc/display.h"
#include "pc/sdl_window.h"

namespace {

using pc::Display;
using pc::SdlWindow;

// How much of the target each source pixel covers: a blended pixel counts for both sides by its
// weight.
std::vector<double> coverage(int source, int target) {
  std::vector<double> c(static_cast<size_t>(source), 0.0);
  for (const pc::ScaleTap& t : pc::areaScaleTaps(source, target)) {
    c[static_cast<size_t>(t.first)] += (256 - t.weight) / 256.0;
    if (t.weight) c[static_cast<size_t>(t.first + 1)] += t.weight / 256.0;
  }
  return c;
}

TEST(AreaScale, EverySourcePixelCoversTheSameShare) {
  // The default window's 720 rows, odd window sizes, fullscreen sizes, and whole scales.
  const struct {
    int source, target;
  } cases[] = {{200, 720}, {200, 750}, {320, 1000}, {200, 960}, {320, 1280}, {200, 1080},
               {320, 1440}, {200, 239}, {320, 960}, {200, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target));
    const double share = static_cast<double>(c.target) / c.source;
    const std::vector<double> cover = coverage(c.source, c.target);
    for (size_t i = 0; i < cover.size(); ++i) EXPECT_NEAR(cover[i], share, 0.02) << "pixel " << i;
  }
}

TEST(AreaScale, WholeScalesAreExactCopiesAndBlendsStayBetweenNeighbours) {
  const std::vector<pc::ScaleTap> whole = pc::areaScaleTaps(320, 960);
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(whole[i].first, static_cast<int>(i / 3));
    EXPECT_EQ(whole[i].weight, 0);
  }
  // 200 rows to 720: blocks of 3.6 rows, with at most one soft row where two meet.
  const std::vector<pc::ScaleTap> rows = pc::areaScaleTaps(200, 720);
  int soft = 0;
  double last = -1;
  for (const pc::ScaleTap& t : rows) {
    const double at = t.first + t.weight / 256.0;
    EXPECT_GE(at, last);
    last = at;
    if (t.weight) ++soft;
  }
  EXPECT_LE(soft, 200);
  EXPECT_EQ(rows.back().first, 199);
}

TEST(PictureRect, FourToThreeInTheMiddle) {
  const struct {
    int w, h;
    SDL_Rect r;
  } cases[] = {{960, 720, {0, 0, 960, 720}},
               {1280, 720, {160, 0, 960, 720}},
               {1000, 800, {0, 25, 1000, 750}},
               {1280, 1024, {0, 32, 1280, 960}},
               {0, 0, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    const SDL_Rect r = pc::pictureRect(c.w, c.h);
    EXPECT_EQ(r.x, c.r.x);
    EXPECT_EQ(r.y, c.r.y);
    EXPECT_EQ(r.w, c.r.w);
    EXPECT_EQ(r.h, c.r.h);
  }
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(window.open());
    window.show();
    display.setMode(pc::VideoMode::Vga256);
  }
  SdlWindow window{"sdl_window_test"};
  Display display;
};

TEST_F(SdlWindowTest, TheSamePictureIsPresentedOnce) {
  display.pset(10, 10, 4);
  window.present(display);
  const uint64_t first = window.presents();
  EXPECT_GE(first, 1u);
  window.pump();  // the window's own events (shown, exposed) may ask for one more whole drawing
  window.present(display);
  const uint64_t settled = window.presents();

  window.present(display);
  EXPECT_EQ(window.presents(), settled) << "the same framebuffer presented again";
  // Drawn again, but the same: no present either.
  display.pset(10, 10, 4);
  display.locate(1, 1);
  EXPECT_TRUE(window.changed(display));
  window.present(display);
  EXPECT_EQ(window.presents(), settled) << "the same pixels drawn again";
  EXPECT_FALSE(window.changed(display));

  display.pset(11, 10, 4);
  window.present(display);
  EXPECT_EQ(window.presents(), settled + 1) << "a changed pixel";
  window.setCursorVisible(true);
  window.present(display);
  EXPECT_EQ(window.presents(), settled + 2) << "the mouse arrow appeared";
  window.present(display);
  EXPECT_EQ(window.presents(), settled + 2);
}

// The text screen that follows a graphics screen: one present for the switch, none for a still
// screen however often it is asked, and a blinking cursor only while a line is typed.
TEST_F(SdlWindowTest, AStillTextScreenIsPresentedOnceAndOnlyATypedLineBlinks) {
  window.present(display);
  window.pump();
  window.present(display);
  display.setMode(pc::VideoMode::Text80);
  display.setColor(14, 1);
  display.print("Press ENTER to quit");
  EXPECT_TRUE(window.changed(display)) << "the switch to the text screen";
  const uint64_t before = window.presents();
  window.present(display);
  EXPECT_EQ(window.presents(), before + 1);

  // No key is read while waiting, no line typed: time passes and nothing changes.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_FALSE(window.changed(display));
  window.present(display);
  EXPECT_EQ(window.presents(), before + 1) << "a still text screen was presented again";

  // A typed line: the cursor shows at once, and blinks while the line is awaited (8 frames of
  // 70 Hz on, 8 off).
  window.setTextInput(true);
  EXPECT_TRUE(window.changed(display)) << "the cursor appeared";
  window.present(display);
  EXPECT_EQ(window.presents(), before + 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(window.changed(display)) << "the cursor did not blink";
  window.setTextInput(false);
  window.present(display);
  const uint64_t ended = window.presents();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(window.changed(display)) << "the cursor blinks after the line ended";

  // Back to graphics: the framebuffer's picture again.
  display.setMode(pc::VideoMode::Vga256);
  EXPECT_TRUE(window.changed(display));
  window.present(display);
  EXPECT_EQ(window.presents(), ended + 1);
}

// Button events as the window system sends them, at the middle of the window.
void pushButton(Uint32 type, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = 480;
  e.button.y = 360;
  SDL_PushEvent(&e);
}

TEST_F(SdlWindowTest, AClickBetweenTwoReadsIsSeenByEveryReadOfAPass) {
  EXPECT_EQ(window.mouse().buttons, 0);
  window.mousePassEnded();
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  window.pump();
  // The editor's pass asks for y, x and the buttons in three reads.
  for (int read = 0; read < 3; ++read) EXPECT_EQ(window.mouse().buttons, 1) << "read " << read;
  window.mousePassEnded();
  EXPECT_EQ(window.mouse().buttons, 0) << "one press, seen once";

  // A press held across passes shows while held, and not after it was let go.
  window.mousePassEnded();
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  window.pump();
  EXPECT_EQ(window.mouse().buttons, 2);
  window.mousePassEnded();
  EXPECT_EQ(window.mouse().buttons, 2);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
  window.pump();
  window.mousePassEnded();
  EXPECT_EQ(window.mouse().buttons, 0);

  // A click that comes after the pass's first read waits for the next pass: the reads of one
  // pass answer alike, so the place and the press always belong together.
  const pc::MouseState before = window.mouse();
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  window.pump();
  EXPECT_EQ(window.mouse().buttons, before.buttons);
  window.mousePassEnded();
  EXPECT_EQ(window.mouse().buttons, 1);
}

}  // namespace
