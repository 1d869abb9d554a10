/*
 * Drives a Machine from a replay script and checks what the program sees and what is left behind.
 * A test builds a Replay from script text, then polls keys, mouse or lines as a program would; the
 * host takes script commands as input is asked for and lets virtual time pass on polls that find
 * nothing. So the order of drawing and asking decides what a snapshot holds and when a setting
 * applies. Results are read from the display, the two text streams, and the trace and snapshot
 * files in a scratch directory. Running out of script ends the program with status 124, which the
 * tests catch as ProgramEnd.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "pc/failure.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/png.h"
#include "pc/music.h"
#include "pc/replay_host.h"
#include "testsupport/png_reader.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::failureOf;
using testsupport::splitLines;

// A key without a character comes as two characters, a NUL and the scan code: Up is NUL and 72.
// The count is given to the constructor because "\0" as a C string would be empty.
std::string extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The arrow reaches the machine and the dot reaches the helpers: r->inkey() polls once,
// r.nextKey() until a key comes.
struct Replay {
  explicit Replay(const std::string& script, const fs::path& dir = {}) {
    pc::ReplayOptions options;
    options.programName = "test";
    options.scriptText = script;
    // Without a directory no snapshot directory or trace file is set, so tests that call trace()
    // pass one.
    if (!dir.empty()) {
      options.snapDir = dir.string();
      options.tracePath = (dir / "trace.txt").string();
      tracePath = options.tracePath;
    }
    options.textOut = &out;
    options.errorOut = &err;
    machine = std::make_unique<pc::Machine>(pc::makeReplayHost(options), "test");
  }
  pc::Machine* operator->() { return machine.get(); }

  // The next key, polling as a program does; "" when none came within the given polls.
  std::string nextKey(int polls = 100000) {
    // A poll that finds nothing moves the clock 1 ms, so the default sits out about 100 s of
    // script waits. A script that runs out throws ProgramEnd instead of giving "".
    for (int i = 0; i < polls; ++i)
      if (std::string k = machine->inkey(); !k.empty()) return k;
    return "";
  }
  int endStatus(const std::function<void()>& f) {
    try {
      f();
    } catch (const pc::ProgramEnd& e) {
      return e.status;
    }
    // f came back without ending the program. Exceptions other than ProgramEnd pass through.
    return -1;
  }
  std::string trace() const { return testsupport::readFileBytes(tracePath); }

  std::ostringstream out, err;
  std::string tracePath;
  // Declared last and so destroyed first: the host was given the addresses of out and err.
  std::unique_ptr<pc::Machine> machine;
};

// ---- the script's input commands ----

TEST(ReplayKeys, EveryKeyName) {
  const std::pair<const char*, std::string> cases[] = {
      {"a", "a"},          {"Z", "Z"},          {"7", "7"},          {"#", "#"},
      {"enter", "\r"},     {"esc", "\x1b"},     {"tab", "\t"},       {"backspace", "\b"},
      {"space", " "},      {"ENTER", "\r"},     {"up", extended(72)}, {"down", extended(80)},
      {"left", extended(75)}, {"right", extended(77)}, {"home", extended(71)},
      {"end", extended(79)}, {"pgup", extended(73)}, {"pgdn", extended(81)},
      {"ins", extended(82)}, {"del", extended(83)}, {"f11", extended(133)},
      {"f12", extended(134)}, {"\xc3\xa9", "\x82"},  // é in UTF-8 is code page 437's 130
  };
  std::string script;
  for (const auto& c : cases) script += std::string("key ") + c.first + "\n";
  // F1 to F10 have consecutive scan codes, 59 to 68, hence 58 + f below. F11 and F12 do not follow
  // on from them and stand in the table.
  for (int f = 1; f <= 10; ++f) script += "key f" + std::to_string(f) + "\n";
  Replay r(script);
  for (const auto& c : cases) EXPECT_EQ(r.nextKey(), c.second) << c.first;
  for (int f = 1; f <= 10; ++f) EXPECT_EQ(r.nextKey(), extended(58 + f)) << "f" << f;
  EXPECT_EQ(r.err.str(), "");
}

TEST(ReplayKeys, TypeAndLineQueueTheirCharacters) {
  Replay r("type ab c\nline  x,\"y\" \nkey q\n");
  std::string keys;
  // Both commands drop the one space after their name; the second space after "line" belongs to
  // the text. "line" adds Enter at its end, "type" does not.
  for (std::string k; (k = r.nextKey()) != "q";) keys += k;
  EXPECT_EQ(keys, "ab c x,\"y\" \r") << "the rest of the line, as it stands";
}

TEST(ReplayKeys, TypedNulIsDropped) {
  // A lone NUL would read as the first half of an extended key.
  Replay r(std::string("type a\0b\nkey q\n", 15));
  // The length 15 is spelled out above because the NUL would end a plain C string. Two plain keys
  // on either side show that it was dropped and not joined to the "b".
  EXPECT_EQ(r.nextKey(), "a");
  EXPECT_EQ(r.nextKey(), "b");
  EXPECT_EQ(r.nextKey(), "q");
}

TEST(ReplayKeys, NoKeyIsLostAndFlushDiscardsTypeAhead) {
  Replay r("type abc\nkey d\n");
  EXPECT_EQ(r.nextKey(), "a");
  // "b" and "c" are already in the buffer and go. "key d" is still an unread command of the
  // script, so it survives.
  r->flushKeys();
  EXPECT_EQ(r.nextKey(), "d");
}

TEST(ReplayKeys, KeyWaitingLooksWithoutTaking) {
  Replay r("wait 5\nkey a\ntype bc\n");
  int looks = 0;
  while (!r->keyWaiting()) ++looks;
  EXPECT_EQ(looks, 5);  // each look that finds nothing lets a millisecond pass
  const double found = r->elapsed();
  EXPECT_TRUE(r->keyWaiting());
  EXPECT_DOUBLE_EQ(r->elapsed(), found);  // a key that waits costs no time
  EXPECT_EQ(r.nextKey(), "a");
  EXPECT_TRUE(r->keyWaiting());  // a look takes the next command's keys into the buffer
  EXPECT_EQ(r.nextKey(), "b");
  r->flushKeys();  // keys looked at are type-ahead like any other
  // "c" was flushed and the script is used up, so even a look without taking ends the program.
  EXPECT_EQ(r.endStatus([&] { r->keyWaiting(); }), 124);
}

TEST(ReplayScript, BadLinesAreReportedAndSkipped) {
  Replay r(
      "# a comment\n"
      "\n"
      "   \t\n"
      "bogus 1\n"
      "key nosuchkey\n"
      "wait -5\n"
      "wait 1.5\n"
      "mouse 1 2\n"
      "mouse 640 0 0\n"
      "clock 24:00:00\n"
      "video cga\n"
      "drivers some\n"
      "snap\n"
      "key \x01\n"
      "key a\r\n"
      "  key b\n");
  EXPECT_EQ(r.nextKey(), "a");
  EXPECT_EQ(r.nextKey(), "b");
  const std::string err = r.err.str();
  for (int line = 4; line <= 14; ++line)
    EXPECT_NE(err.find("line " + std::to_string(line) + " ignored"), std::string::npos) << line;
  EXPECT_EQ(err.find("line 1 "), std::string::npos);
  EXPECT_EQ(err.find("line 15 "), std::string::npos) << "a CR before the line end is no error";
}

// ---- typed lines ----

TEST(ReplayLines, GraphicsEchoWithBackspace) {
  Replay r("type abx\nkey backspace\nkey up\nline c\n");
  r->setMode(pc::VideoMode::Vga256);
  auto& d = r->display();
  d.locate(5, 3);
  // Backspace takes the "x" back, the Up key adds nothing to the line, and "c" lands on the erased
  // cell in column 5.
  EXPECT_EQ(r->readLine(false), "abc");
  EXPECT_EQ(d.rowText(5).substr(0, 6), "  abc ");
  // Enter moves the cursor to the start of the next row.
  EXPECT_EQ(d.cursorRow(), 6);
  EXPECT_EQ(d.cursorColumn(), 1);
}

TEST(ReplayLines, BackspaceAcrossTheRowEnd) {
  // 39 characters from column 3 fill row 1 and put one on row 2; erasing three goes back up.
  Replay r("type " + std::string(39, 'x') + "\nkey backspace\nkey backspace\nkey backspace\nline yz\n");
  r->setMode(pc::VideoMode::Ega16);
  auto& d = r->display();
  d.locate(1, 3);
  EXPECT_EQ(r->readLine(false), std::string(36, 'x') + "yz");
  // Two blanks, 36 "x" and "yz" make exactly 40 columns, so nothing is left over on row 2.
  EXPECT_EQ(d.rowText(1), "  " + std::string(36, 'x') + "yz");
  EXPECT_EQ(d.rowText(2), std::string(40, ' '));
}

TEST(ReplayLines, EchoFollowsAScrolledWindow) {
  // Typing past the end of the bottom row scrolls; Backspace still erases the right cells.
  Replay r("type " + std::string(42, 'k') + "\nkey backspace\nkey backspace\nkey backspace\nline\n");
  r->setMode(pc::VideoMode::Vga256);
  auto& d = r->display();
  d.locate(24, 1);
  EXPECT_EQ(r->readLine(false), std::string(39, 'k'));
  // Of the 42 characters 40 scrolled up to row 23 and two stand on row 24. Three Backspaces clear
  // those two and the last cell of row 23.
  EXPECT_EQ(d.rowText(23), std::string(39, 'k') + " ");
  EXPECT_EQ(d.rowText(24), std::string(40, ' '));
}

TEST(ReplayLines, SevenBitAnswersRefuseHighCharacters) {
  const std::string script = "type a\xc3\xa9\xc3\xbc" "b\nkey enter\n";
  Replay seven(script), eight(script);
  // The flag refuses characters above 127: both accented letters vanish here, and come as 130 and
  // 129 when it is false. The literals are split before "b" because a hex escape would swallow it
  // as another digit.
  EXPECT_EQ(seven->readLine(true), "ab");
  EXPECT_EQ(eight->readLine(false), "a\x82\x81" "b");
}

TEST(ReplayLines, TextModeLineGoesToTheOutput) {
  Replay r("type hel\nkey backspace\nline lo\n");
  r->display().print("Name? ");
  EXPECT_EQ(r->readLine(false), "helo");
  EXPECT_EQ(r->display().rowText(1).substr(0, 11), "Name? helo ");
  // The output gets the finished line once, after its prompt; the erased "l" and the Backspace
  // leave no mark there.
  EXPECT_EQ(r.out.str(), "Name? helo\n");
}

TEST(ReplayLines, ALongLineIsTakenWhole) {
  Replay r("line " + std::string(300, 'w') + "\n");
  EXPECT_EQ(r->readLine(false), std::string(300, 'w'));
  // In the output it stays one line, however the screen wrapped it.
  EXPECT_EQ(r.out.str(), std::string(300, 'w') + "\n");
}

TEST(ReplayLines, WaitPassesWhileALineIsAwaited) {
  Replay r("wait 250\nline ok\n");
  EXPECT_EQ(r->readLine(false), "ok");
  // The wait runs 250 polls of 1 ms; the tolerance allows for one poll more or less.
  EXPECT_NEAR(r->elapsed(), 0.25, 0.0015);
}

// ---- time ----

TEST(ReplayTime, WaitLetsVirtualTimePass) {
  Replay r("key a\nwait 500\nkey b\n");
  EXPECT_EQ(r.nextKey(), "a");
  const double before = r->elapsed();
  // Counts the empty polls, at 1 ms each 500 for the wait. The poll that brings "b" may fall on
  // either side of the boundary.
  int polls = 0;
  while (r->inkey().empty()) ++polls;
  EXPECT_NEAR(polls, 500, 1);
  EXPECT_NEAR(r->elapsed() - before, 0.5, 0.0015);
}

TEST(ReplayTime, RetraceWaitsForTheNextTick) {
  Replay r("");
  std::vector<double> ticks;
  // Starting between two ticks makes the first wait end at tick 1. Neither this nor waitRetrace
  // asks for input, so the empty script does not end the program.
  r->idle();  // off the tick grid first
  for (int i = 0; i < 4; ++i) {
    r->waitRetrace();
    // At 70 ticks a second, elapsed time times 70 is the tick number. Waits in a row must give 1,
    // 2, 3, 4: one that starts on a tick goes on to the next.
    ticks.push_back(r->elapsed() * 70);
  }
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i], static_cast<double>(i + 1), 1e-9) << "tick " << i;
  }
}

TEST(ReplayTime, ClockRules) {
  struct Case {
    const char* script;
    double expected;  // the first reading
  };
  const Case cases[] = {
      {"key a\n", 43200.0},                          // the day starts at noon
      {"clock 08:30:15\nkey a\n", 8 * 3600 + 30 * 60 + 15.0},
      {"drivers none\nclock 00:00:01\nkey a\n", 1.0},  // settings before the first input
  };
  for (const Case& c : cases) {
    Replay r(c.script);
    // Seconds since midnight, noon being 43200. No key has been asked for yet, so settings at the
    // head of the script must already apply.
    EXPECT_DOUBLE_EQ(r->timer(), c.expected) << c.script;
  }
}

TEST(ReplayTime, ClockTakenLaterUntilTheFirstKey) {
  Replay r("wait 10\nclock 06:00:00\nkey a\nclock 07:00:00\nkey b\n");
  while (r->inkey().empty()) {
  }
  EXPECT_NEAR(r->timer(), 6 * 3600.0, 1e-9) << "taken with the key, once the wait was over";
  // This key lies behind the second clock command, which is refused because a key has been given
  // out. The report on the error stream is checked below.
  EXPECT_EQ(r.nextKey(), "b");
  EXPECT_NEAR(r->timer(), 6 * 3600.0, 0.01) << "after a key the clock stays";
  EXPECT_NE(r.err.str().find("clock"), std::string::npos);
}

// ---- mouse ----

TEST(ReplayMouse, EveryStateIsSeenByALoopThatReadsSeveralTimes) {
  // The pixel editors poll the keyboard and then read the mouse three times a pass.
  Replay r("mouse 10 20 1\nmouse 30 40 0\nkey q\n");
  std::vector<std::pair<int, int>> seen;
  for (;;) {
    if (r->inkey() == "q") break;
    for (int i = 0; i < 3; ++i) {
      const pc::MouseState s = r->mouseRead();
      // Repeated readings are folded into one, so three reads a pass leave a single entry. The
      // list has to begin with the first scripted state, which means the first inkey already takes
      // the first mouse command.
      if (seen.empty() || seen.back() != std::make_pair(s.x, s.buttons))
        seen.emplace_back(s.x, s.buttons);
    }
  }
  const std::vector<std::pair<int, int>> expected = {{10, 1}, {30, 0}};
  EXPECT_EQ(seen, expected);
}

TEST(ReplayMouse, AKeyboardLoopIsNotHeldUpForLong) {
  Replay r("mouse 100 50 1\nkey y\n");
  // Nothing here reads the mouse, so the host may hold its state for a reader only briefly before
  // it moves on to the key.
  EXPECT_EQ(r.nextKey(1000), "y");
  EXPECT_LT(r->elapsed(), 0.2);
}

// ---- snapshots ----

TEST(ReplaySnap, GraphicsSnapshotIsTheShownScreen) {
  testsupport::ScratchDirectory dir{"replay"};
  Replay r("key a\nsnap first\nkey b\n", dir.path());
  r->setMode(pc::VideoMode::Ega16);
  auto& d = r->display();
  // The script stops after this key. The snapshot is the next command and waits for the next
  // request, so it catches what is drawn in between.
  EXPECT_EQ(r.nextKey(), "a");
  d.setColor(14, 1);  // background remapped to blue
  d.locate(2, 3);
  d.print("Hi \xdb");
  d.fillBox(100, 100, 120, 110, 12);
  EXPECT_FALSE(fs::exists(dir / "first.png")) << "written only when input is asked for";
  EXPECT_EQ(r.nextKey(), "b");

  const testsupport::RgbImage image =
      testsupport::readRgbPng(testsupport::readFileBytes(dir / "first.png"));
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  size_t mismatches = 0;
  // Nothing was drawn since the snapshot, so the live display can serve as the reference. Its
  // pixels are colour numbers, which shownColor turns into RGB with the remapped background.
  for (int i = 0; i < 320 * 200; ++i) {
    const pc::Rgb c = d.shownColor(d.framebuffer()[i]);
    mismatches += image.rgb.substr(static_cast<size_t>(i) * 3, 3) !=
                  std::string{char(c.r), char(c.g), char(c.b)};
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(image.rgb.substr(0, 3), std::string("\0\0\xaa", 3)) << "the blue background";

  const std::vector<std::string> lines = splitLines(testsupport::readFileBytes(dir / "first.txt"));
  ASSERT_EQ(lines.size(), 25u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // This row has 40 characters too but 42 bytes, since the block takes three in UTF-8; it is
    // compared whole below.
    if (i == 1) continue;
    EXPECT_EQ(lines[i].size(), 40u) << "blanks at the end kept, line " << i + 1;
  }
  EXPECT_EQ(lines[1], "  Hi \xe2\x96\x88" + std::string(34, ' '));
  EXPECT_NE(r.trace().find("snap first\n"), std::string::npos);
}

TEST(ReplaySnap, TextSnapshotRendersTheCells) {
  testsupport::ScratchDirectory dir{"replay"};
  Replay r("snap text\nkey x\n", dir.path());
  r->setMode(pc::VideoMode::Text80);
  auto& d = r->display();
  d.setColor(15, 4);
  d.locate(1, 80);
  // Printing in the last column must not wrap or scroll the cell away before the snapshot.
  d.print("\xc9");  // a box corner in the last column
  EXPECT_EQ(r.nextKey(), "x");

  const std::vector<std::string> lines = splitLines(testsupport::readFileBytes(dir / "text.txt"));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], std::string(79, ' ') + "\xe2\x95\x94");
  EXPECT_EQ(lines[24], std::string(80, ' '));

  const testsupport::RgbImage image =
      testsupport::readRgbPng(testsupport::readFileBytes(dir / "text.png"));
  // 80 columns and 25 rows of 8 x 8 cells.
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 200);
  // The cell at (1, 80) is the corner glyph in white on red, every pixel of its 8 x 8.
  const auto& font = pc::font8x8();
  const pc::Rgb white = pc::standardColor(15), red = pc::standardColor(4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The font has eight bytes a glyph, one for each pixel row, with the leftmost pixel in the
      // top bit.
      const bool on = font[0xC9 * 8 + y] & (0x80 >> x);
      const pc::Rgb c = on ? white : red;
      // Column 80 starts at pixel 79 * 8 = 632, and a pixel takes three bytes.
      const size_t at = (static_cast<size_t>(y) * 640 + 632 + x) * 3;
      EXPECT_EQ(image.rgb.substr(at, 3), (std::string{char(c.r), char(c.g), char(c.b)}))
          << x << "," << y;
    }
}

TEST(ReplaySnap, SnapAtIsTakenByTime) {
  testsupport::ScratchDirectory dir{"replay"};
  Replay r("snapat 50 mid\nsnapat 0 start\nwait 100\nkey x\n", dir.path());
  r->setMode(pc::VideoMode::Vga256);
  auto& d = r->display();
  // A screen that changes with time and not with keys, as an intro does.
  std::string key;
  // Drawing comes before the poll, so the snapshot for time 0 already finds the "A". The one for
  // 50 ms falls into the "B" stretch from 30 to 60.
  do {
    const double ms = r->elapsed() * 1000;
    d.locate(1, 1);
    d.print(ms < 30 ? "A" : ms < 60 ? "B" : "C");
  } while ((key = r->inkey()).empty());
  EXPECT_EQ(key, "x");
  EXPECT_EQ(splitLines(testsupport::readFileBytes(dir / "start.txt")).at(0)[0], 'A');
  EXPECT_EQ(splitLines(testsupport::readFileBytes(dir / "mid.txt")).at(0)[0], 'B');
  // Taken by their times, although the script names the later one first.
  EXPECT_LT(r.trace().find("snap start"), r.trace().find("snap mid"));
}

TEST(ReplaySnap, PendingSnapshotsAreWrittenAtTheEnd) {
  testsupport::ScratchDirectory dir{"replay"};
  Replay r("key q\nsnap last\nsnapat 99999 never\n", dir.path());
  r->display().print("bye");
  EXPECT_EQ(r.nextKey(), "q");
  // No input is asked for after "q", so ending the program is what writes the snapshot. The timed
  // one is written as well, long before its 99999 ms are reached.
  r->end(0);
  EXPECT_EQ(splitLines(testsupport::readFileBytes(dir / "last.txt")).at(0).substr(0, 3), "bye");
  EXPECT_TRUE(fs::exists(dir / "never.png"));
  EXPECT_EQ(splitLines(r.trace()).back(), "exit 0");
}

TEST(ReplaySnap, SnapshotsIntoAMissingDirectory) {
  testsupport::ScratchDirectory dir{"replay"};
  // Neither the directory given nor the subdirectory in the snapshot's name exists yet; both have
  // to be created.
  Replay r("snap deeper/shot\nkey x\n", dir / "new");
  EXPECT_EQ(r.nextKey(), "x");
  EXPECT_TRUE(fs::exists(dir / "new" / "deeper" / "shot.txt"));
}

// ---- settings ----

TEST(ReplaySettings, DriversGiveTheDetectCodes) {
  // The code is a sum: 256 for MIDI and 1 for sound, so both give 257, which is also the default.
  const std::pair<const char*, int> cases[] = {
      {"", 257}, {"drivers both\n", 257}, {"drivers midi\n", 256},
      {"drivers sound\n", 1}, {"drivers none\n", 0}};
  for (const auto& [script, code] : cases) {
    Replay r(script);
    EXPECT_EQ(r->music().detectMusicDrivers(), code) << script;
  }
}

TEST(ReplaySettings, VideoRefusesModesWithFailure5) {
  struct Case {
    const char* script;
    bool ega, vga;
  };
  const Case cases[] = {
      {"", true, true}, {"video vga\n", true, true}, {"video ega\n", true, false},
      {"video none\n", false, false}};
  for (const Case& c : cases) {
    testsupport::ScratchDirectory dir{"replay"};
    Replay r(c.script, dir.path());
    // failureOf gives 0 when nothing failed. Text80 has to work with no graphics at all, and the
    // three calls follow the order of the expected trace, where a refused switch is recorded too.
    EXPECT_EQ(failureOf([&] { r->setMode(pc::VideoMode::Vga256); }), c.vga ? 0 : 5) << c.script;
    EXPECT_EQ(failureOf([&] { r->setMode(pc::VideoMode::Ega16); }), c.ega ? 0 : 5) << c.script;
    EXPECT_EQ(failureOf([&] { r->setMode(pc::VideoMode::Text80); }), 0) << c.script;
    const std::string expected = std::string(c.vga ? "mode vga\n" : "mode refused vga\n") +
                                 (c.ega ? "mode ega\n" : "mode refused ega\n") + "mode text80\n";
    EXPECT_EQ(r.trace(), expected) << c.script;
  }
}

TEST(ReplaySettings, VideoTakenLaterAppliesFromThen) {
  Replay r("key a\nvideo none\nkey b\n");
  EXPECT_EQ(r.nextKey(), "a");
  // Still allowed: "video none" is taken together with "b", and from then on new switches fail.
  r->setMode(pc::VideoMode::Vga256);
  EXPECT_EQ(r.nextKey(), "b");
  EXPECT_EQ(failureOf([&] { r->setMode(pc::VideoMode::Ega16); }), 5);
  EXPECT_EQ(r->display().mode(), pc::VideoMode::Vga256) << "a refused switch changes nothing";
}

// ---- the end of the script ----

TEST(ReplayEnd, ScriptEndEndsTheProgramWith124) {
  struct Case {
    const char* name;
    std::function<void(pc::Machine&)> wait;
  };
  // Three ways to wait for input that will not come. The line reader takes the "a" and then waits
  // for an Enter.
  const Case cases[] = {
      {"key poll", [](pc::Machine& m) { for (;;) m.inkey(); }},
      {"typed line", [](pc::Machine& m) { m.readLine(false); }},
      {"mouse read", [](pc::Machine& m) { for (;;) m.mouseRead(); }},
  };
  for (const Case& c : cases) {
    testsupport::ScratchDirectory dir{"replay"};
    Replay r("key a\nwait 20\n", dir.path());
    const int status = r.endStatus([&] { c.wait(*r.machine); });
    EXPECT_EQ(status, 124) << c.name;
    EXPECT_EQ(r.err.str(), "replay: script ended\n") << c.name;
    EXPECT_GE(r->elapsed(), 0.02) << c.name << ": the wait ran first";
    // endStatus has caught the ProgramEnd, so the test itself has to report the end to the
    // machine.
    r->end(status);
    EXPECT_EQ(splitLines(r.trace()).back(), "exit 124") << c.name;
  }
}

TEST(ReplayEnd, TimedSnapshotsStillToComeKeepTheProgramRunning) {
  testsupport::ScratchDirectory dir{"replay"};
  Replay r("snapat 300 late\n", dir.path());
  r->setMode(pc::VideoMode::Vga256);
  const int status = r.endStatus([&] {
    for (;;) {
      r->display().locate(1, 1);
      // "late " has a blank so that it covers all five letters of "early". The text changes at 250
      // ms, so the snapshot for 300 ms proves that the program was kept running and drawing.
      r->display().print(r->elapsed() < 0.25 ? "early" : "late ");
      r->inkey();
    }
  });
  EXPECT_EQ(status, 124);
  EXPECT_EQ(splitLines(testsupport::readFileBytes(dir / "late.txt")).at(0).substr(0, 5), "late ");
}

// ---- text output and trace ----

TEST(ReplayText, TextModesWritePlainLines) {
  Replay r("");
  auto& d = r->display();
  d.print("ab");
  d.newLine();
  // Moving to another row ends the line in the output; the rows skipped between do not appear as
  // blank lines.
  d.locate(5, 1);
  d.print("cd");
  d.locate(5, 10);  // the same row goes on on the same line, padded to the column
  d.print("ef");
  d.locate(7, 1);
  d.print("gh");
  // Clearing the screen ends the open line "gh" and writes nothing of its own.
  d.cls();
  d.print("\xc9\xcd");
  d.newLine();
  EXPECT_EQ(r.out.str(), "ab\ncd       ef\ngh\n\xe2\x95\x94\xe2\x95\x90\n");
}

TEST(ReplayText, GraphicsModesWriteNothingToTheOutput) {
  Replay r("");
  r->display().print("before");
  r->setMode(pc::VideoMode::Vga256);
  r->display().printLine("in the window");
  // Text printed in the graphics mode is not caught up on after the return.
  r->setMode(pc::VideoMode::TextAsFound);
  r->display().printLine("after");
  EXPECT_EQ(r.out.str(), "before\nafter\n");
}

TEST(ReplayTrace, EventsInOrder) {
  testsupport::ScratchDirectory dir{"replay"};
  Replay r("snap s\nkey a\n", dir.path());
  r->setMode(pc::VideoMode::Vga256);
  r->beep();
  EXPECT_EQ(r.nextKey(), "a");
  r->trace("command dir");
  r->setMode(pc::VideoMode::TextAsFound);
  r->end(3);
  r->end(3);  // only once
  // Mode and beep come before the snapshot, which waits for the first request for input. Keys
  // themselves are not traced.
  const std::vector<std::string> expected = {"mode vga", "beep", "snap s", "command dir",
                                             "mode text", "exit 3"};
  EXPECT_EQ(splitLines(r.trace()), expected);
}

TEST(ReplayEnvironment, MachineFromEnvironmentReadsTheScript) {
  testsupport::ScratchDirectory dir{"replay"};
  {
    // The temporary stream is closed at the end of this statement, so the script is on disk before
    // the machine reads it.
    std::ofstream(dir / "script.txt") << "video ega\nkey z\n";
  }
  setenv("VEKPC_REPLAY", (dir / "script.txt").c_str(), 1);
  setenv("VEKPC_SNAPDIR", dir.path().c_str(), 1);
  setenv("VEKPC_TRACE", (dir / "t.txt").c_str(), 1);
  auto m = pc::Machine::fromEnvironment("envtest");
  // Unset as soon as the machine is built, so that later tests in this process do not land on this
  // script.
  unsetenv("VEKPC_REPLAY");
  unsetenv("VEKPC_SNAPDIR");
  unsetenv("VEKPC_TRACE");
  EXPECT_TRUE(m->inputRedirected());
  EXPECT_TRUE(m->outputRedirected());
  // The "video ega" at the head of the script is already in force, before the first key.
  EXPECT_EQ(failureOf([&] { m->setMode(pc::VideoMode::Vga256); }), 5);
  EXPECT_EQ(m->inkey(), "z");
  // The machine still exists and has not ended, so the trace must be written out as it happens and
  // hold no exit line.
  EXPECT_EQ(testsupport::readFileBytes(dir / "t.txt"), "mode refused vga\n");
}

// ---- the PNG writer ----

TEST(Png, ImagesOfEverySizeRoundTrip) {
  // Tiny ones, long rows and a whole text screen.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {21844, 1}, {21845, 1}, {640, 200}};
  // With the filter byte PNG puts before a row, 21844 pixels make 3 * 21844 + 1 = 65533 bytes and
  // 21845 make 65536. The most a stored deflate block holds is 65535, so the two lie on either
  // side.
  for (const auto& [w, h] : sizes) {
    std::string rgb(static_cast<size_t>(w) * h * 3, '\0');
    // The cast keeps the low eight bits. The mixed pattern makes a shifted or swapped byte show
    // up.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<char>(i * 7 + i / 3);
    const testsupport::RgbImage back = testsupport::readRgbPng(pc::encodePng(w, h, rgb));
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    // Compared as a bool, since a failing EXPECT_EQ would print the contents, up to 384000 bytes.
    EXPECT_TRUE(back.rgb == rgb) << w << "x" << h;
  }
  // A 2 x 2 image needs twelve bytes and gets three. That and an image without pixels are both
  // refused with failure 5.
  EXPECT_EQ(failureOf([] { pc::encodePng(2, 2, "abc"); }), 5);
  EXPECT_EQ(failureOf([] { pc::encodePng(0, 0, ""); }), 5);
}

}  // namespace
