// The terminal and window side of the real host: key decoding, text output, line editing, the
// terminal's modes and their restoring, and reading from redirected input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pc/display.h"
#include "pc/failure.h"
#include "pc/host.h"
#include "pc/sdl_window.h"
#include "pc/terminal.h"
#include "testsupport/test_support.h"

namespace {

using pc::KeyDecodeStatus;
using testsupport::failureOf;
using testsupport::readFileBytes;

std::string ext(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

// ---- key decoding --------------------------------------------------------------------------------

struct KeyCase {
  std::string bytes;
  std::string key;
  size_t length;
};

TEST(TerminalKeys, SequencesGiveDosKeys) {
  const KeyCase cases[] = {
      {"a", "a", 1},
      {"Z", "Z", 1},
      {"\r", "\r", 1},
      {"\r\n", "\r", 2},
      {"\n", "\r", 1},
      {"\x7f", "\b", 1},
      {"\b", "\b", 1},
      {"\t", "\t", 1},
      {std::string("\0", 1), ext(3), 1},
      {"\x1b[A", ext(72), 3},
      {"\x1b[B", ext(80), 3},
      {"\x1b[C", ext(77), 3},
      {"\x1b[D", ext(75), 3},
      {"\x1bOA", ext(72), 3},
      {"\x1bOD", ext(75), 3},
      {"\x1b[H", ext(71), 3},
      {"\x1b[F", ext(79), 3},
      {"\x1bOH", ext(71), 3},
      {"\x1bOF", ext(79), 3},
      {"\x1b[1~", ext(71), 4},
      {"\x1b[2~", ext(82), 4},
      {"\x1b[3~", ext(83), 4},
      {"\x1b[4~", ext(79), 4},
      {"\x1b[5~", ext(73), 4},
      {"\x1b[6~", ext(81), 4},
      {"\x1bOP", ext(59), 3},
      {"\x1bOQ", ext(60), 3},
      {"\x1bOR", ext(61), 3},
      {"\x1bOS", ext(62), 3},
      {"\x1b[11~", ext(59), 5},
      {"\x1b[15~", ext(63), 5},
      {"\x1b[17~", ext(64), 5},
      {"\x1b[18~", ext(65), 5},
      {"\x1b[19~", ext(66), 5},
      {"\x1b[20~", ext(67), 5},
      {"\x1b[21~", ext(68), 5},
      {"\x1b[23~", ext(133), 5},
      {"\x1b[24~", ext(134), 5},
      {"\x1b[[A", ext(59), 4},
      {"\x1b[[E", ext(63), 4},
      {"\x1b[Z", ext(15), 3},
      {"\x1bOM", "\r", 3},
      // Modifiers are ignored: Ctrl+Up is Up, Shift+F5 is F5.
      {"\x1b[1;5A", ext(72), 6},
      {"\x1b[1;2P", ext(59), 6},
      {"\x1b[15;2~", ext(63), 7},
      {"\x1b[3;3~", ext(83), 6},
      {"\x1bO2Q", ext(60), 4},
      // Only the first key is taken.
      {"\x1b[Ax", ext(72), 3},
      {"ab", "a", 1},
      // Typed UTF-8 is the code page's character.
      {"\xc3\xa9", "\x82", 2},
      {"\xc3\xbc", "\x81", 2},
      {"\xe2\x96\x91", "\xb0", 3},
  };
  for (const KeyCase& c : cases) {
    const pc::KeyDecodeResult r = pc::decodeTerminalKey(c.bytes, false);
    EXPECT_EQ(r.status, KeyDecodeStatus::Key) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r.key, c.key) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r.length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeys, UnfinishedSequencesWaitThenResolve) {
  struct Case {
    std::string bytes;
    KeyDecodeStatus later;
    std::string key;
    size_t length;
  };
  const Case cases[] = {
      {"\x1b", KeyDecodeStatus::Key, "\x1b", 1},      // the lone Esc
      {"\x1bO", KeyDecodeStatus::Ignored, "", 2},      // Alt+O
      {"\x1b\x1b", KeyDecodeStatus::Ignored, "", 2},   // Alt+Esc
      {"\x1b\xc3", KeyDecodeStatus::Ignored, "", 2},   // Alt and half a character
      {"\x1b[", KeyDecodeStatus::Ignored, "", 2},     // a broken sequence is dropped
      {"\x1b[1;5", KeyDecodeStatus::Ignored, "", 5},
      {"\x1b[[", KeyDecodeStatus::Ignored, "", 3},
      {"\xc3", KeyDecodeStatus::Ignored, "", 1},      // half a UTF-8 character
      {"\xe2\x96", KeyDecodeStatus::Ignored, "", 2},
  };
  for (const Case& c : cases) {
    const pc::KeyDecodeResult now = pc::decodeTerminalKey(c.bytes, false);
    EXPECT_EQ(now.status, KeyDecodeStatus::Incomplete) << testing::PrintToString(c.bytes);
    EXPECT_EQ(now.length, 0u);
    const pc::KeyDecodeResult later = pc::decodeTerminalKey(c.bytes, true);
    EXPECT_EQ(later.status, c.later) << testing::PrintToString(c.bytes);
    EXPECT_EQ(later.key, c.key) << testing::PrintToString(c.bytes);
    EXPECT_EQ(later.length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeys, AltAndItsKeyAreDroppedTogether) {
  // A terminal sends Alt+key as ESC and the key at once; the key after it is the next one.
  const KeyCase cases[] = {
      {"\x1b" "3", "", 2},
      {"\x1bx1", "", 2},
      {"\x1b\r", "", 2},
      {"\x1b\x7f", "", 2},
      {"\x1b\xc3\xa9", "", 3},   // Alt+é
      {"\x1b\x1b[A", "", 4},     // Alt+Up as rxvt sends it
      {"\x1b\x1bOP", "", 4},     // Alt+F1
      {"\x1b\x1b" "3", "", 2},   // Alt+Esc, then a key of its own
  };
  for (const KeyCase& c : cases) {
    const pc::KeyDecodeResult r = pc::decodeTerminalKey(c.bytes, false);
    EXPECT_EQ(r.status, KeyDecodeStatus::Ignored) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r.length, c.length) << testing::PrintToString(c.bytes);
  }
  // From a pipe no delay parts a pair from two keys: ESC there is the Esc key.
  const KeyCase piped[] = {
      {"\x1b" "3", "\x1b", 1},
      {"\x1b\x1b", "\x1b", 1},
      {"\x1b[A", ext(72), 3},
  };
  for (const KeyCase& c : piped) {
    const pc::KeyDecodeResult r = pc::decodeTerminalKey(c.bytes, true, false);
    EXPECT_EQ(r.status, KeyDecodeStatus::Key) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r.key, c.key) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r.length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeys, NoiseIsDropped) {
  const KeyCase cases[] = {
      {"\x1b[200~", "", 6},  // bracketed paste start
      {"\x1b[I", "", 3},     // focus report
      {"\x1b[99~", "", 5},
      {"\x1bOz", "", 3},
      {"\x1b[1\x03", "", 3},  // a control byte breaks the sequence and stays a key
      {"\x80", "", 1},
      {"\xff", "", 1},
      {"\xc3(", "", 1},
      {"\xe2\x82\xac", "", 3},  // the euro sign: not in the code page
  };
  for (const KeyCase& c : cases) {
    const pc::KeyDecodeResult r = pc::decodeTerminalKey(c.bytes, false);
    EXPECT_EQ(r.status, KeyDecodeStatus::Ignored) << testing::PrintToString(c.bytes);
    EXPECT_EQ(r.length, c.length) << testing::PrintToString(c.bytes);
  }
  // An endless sequence is cut off rather than waited for.
  const std::string endless = "\x1b[" + std::string(100, '1');
  const pc::KeyDecodeResult r = pc::decodeTerminalKey(endless, false);
  EXPECT_EQ(r.status, KeyDecodeStatus::Ignored);
  EXPECT_GT(r.length, 0u);
  EXPECT_LE(r.length, 32u);
}

TEST(TerminalKeys, AnyBytesAreUsedUpInSteps) {
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 24, '\0');
    for (char& b : bytes) {
      const unsigned pick = random() % 4;
      b = static_cast<char>(pick == 0 ? 0x1b : pick == 1 ? "[O;~1A"[random() % 6] : random() % 256);
    }
    std::string_view rest = bytes;
    int steps = 0;
    while (!rest.empty()) {
      const pc::KeyDecodeResult r = pc::decodeTerminalKey(rest, true, round % 2 == 0);
      ASSERT_NE(r.status, KeyDecodeStatus::Incomplete);
      ASSERT_GE(r.length, 1u);
      ASSERT_LE(r.length, rest.size());
      if (r.status == KeyDecodeStatus::Key) {
        ASSERT_TRUE(r.key.size() == 1 || (r.key.size() == 2 && r.key[0] == '\0'));
      }
      rest.remove_prefix(r.length);
      ASSERT_LE(++steps, 24);
    }
  }
}

// ---- window keys ---------------------------------------------------------------------------------

TEST(WindowKeys, KeyPressesGiveDosKeys) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    bool textInput;
    std::string key;
  };
  const Case cases[] = {
      {SDLK_a, 0, false, "a"},
      {SDLK_a, KMOD_LSHIFT, false, "A"},
      {SDLK_a, KMOD_CAPS, false, "A"},
      {SDLK_a, KMOD_RSHIFT | KMOD_CAPS, false, "a"},
      {SDLK_z, KMOD_LCTRL, false, "\x1a"},
      {SDLK_q, KMOD_LALT, false, "q"},
      {SDLK_1, 0, false, "1"},
      {SDLK_1, KMOD_LSHIFT, false, "!"},
      {SDLK_SLASH, KMOD_LSHIFT, false, "?"},
      {SDLK_QUOTE, KMOD_LSHIFT, false, "\""},
      {SDLK_BACKQUOTE, KMOD_LSHIFT, false, "~"},
      {SDLK_SPACE, 0, false, " "},
      {SDLK_RETURN, 0, false, "\r"},
      {SDLK_KP_ENTER, 0, false, "\r"},
      {SDLK_ESCAPE, 0, false, "\x1b"},
      {SDLK_TAB, 0, false, "\t"},
      {SDLK_TAB, KMOD_LSHIFT, false, ext(15)},
      {SDLK_BACKSPACE, 0, false, "\b"},
      {SDLK_UP, 0, false, ext(72)},
      {SDLK_DOWN, KMOD_LCTRL, false, ext(80)},
      {SDLK_LEFT, 0, false, ext(75)},
      {SDLK_RIGHT, 0, false, ext(77)},
      {SDLK_HOME, 0, false, ext(71)},
      {SDLK_END, 0, false, ext(79)},
      {SDLK_PAGEUP, 0, false, ext(73)},
      {SDLK_PAGEDOWN, 0, false, ext(81)},
      {SDLK_INSERT, 0, false, ext(82)},
      {SDLK_DELETE, 0, false, ext(83)},
      {SDLK_F1, 0, false, ext(59)},
      {SDLK_F7, 0, false, ext(65)},
      {SDLK_F10, 0, false, ext(68)},
      {SDLK_F11, 0, false, ext(133)},
      {SDLK_F12, 0, false, ext(134)},
      {SDLK_KP_8, KMOD_NUM, false, "8"},
      {SDLK_KP_8, 0, false, ext(72)},
      {SDLK_KP_0, 0, false, ext(82)},
      {SDLK_KP_PERIOD, KMOD_NUM, false, "."},
      {SDLK_KP_5, 0, false, ""},
      {SDLK_KP_PLUS, 0, false, "+"},
      {SDLK_LSHIFT, KMOD_LSHIFT, false, ""},
      // While a line is typed, characters come as text; the editing keys still as keys.
      {SDLK_a, 0, true, ""},
      {SDLK_1, KMOD_LSHIFT, true, ""},
      {SDLK_KP_8, KMOD_NUM, true, ""},
      {SDLK_RETURN, 0, true, "\r"},
      {SDLK_BACKSPACE, 0, true, "\b"},
      {SDLK_ESCAPE, 0, true, "\x1b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::dosKeyFromSdl(c.sym, c.mod, c.textInput), c.key)
        << SDL_GetKeyName(c.sym) << " mod " << c.mod << " text " << c.textInput;
}

TEST(WindowCursor, ArrowIsDrawnWithTheDriverMasks) {
  // B: colour 0 (both masks 0), W: colour 15 (screen mask 0, cursor mask 1), '.': the picture
  // shows through (screen mask 1, cursor mask 0).
  const char* const arrow[16] = {
      "BB..............", "BWB.............", "BWWB............", "BWWWB...........",
      "BWWWWB..........", "BWWWWWB.........", "BWWWWWWB........", "BWWWWWWWB.......",
      "BWWWWWWWWB......", "BWWWWWBBBBB.....", "BWWBWWB.........", "BWBBBWWB........",
      "BB..BWWB........", ".....BWWB.......", ".....BWWB.......", "......BB........"};
  std::vector<uint8_t> picture(320 * 200, 5);
  pc::drawMouseArrow(picture.data(), 320, 100, 50);
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      const char want = arrow[row][col];
      const uint8_t got = picture[(50 + row) * 320 + 100 + col];
      const uint8_t expected = want == 'B' ? 0 : want == 'W' ? 15 : 5;
      EXPECT_EQ(got, expected) << "row " << row << " column " << col;
    }
  EXPECT_EQ(picture[49 * 320 + 100], 5);
  EXPECT_EQ(picture[50 * 320 + 99], 5);

  // Near the edges the arrow is clipped, never drawn outside the picture.
  std::vector<uint8_t> guarded(320 * 200 + 320 * 16, 9);
  pc::drawMouseArrow(guarded.data(), 320, 318, 198);
  EXPECT_EQ(guarded[198 * 320 + 318], 0);
  EXPECT_EQ(guarded[199 * 320 + 319], 15);
  for (size_t i = 320 * 200; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 9) << i;
  pc::drawMouseArrow(guarded.data(), 320, -8, -8);
  EXPECT_EQ(guarded[0], 15);  // row 8, column 8 of the arrow
  EXPECT_EQ(guarded[2], 9);   // row 8, column 10: outside it
}

// ---- text output ---------------------------------------------------------------------------------

TEST(TerminalText, CodePageBecomesUtf8WithoutControlBytes) {
  EXPECT_EQ(pc::terminalText("Hello"), "Hello");
  EXPECT_EQ(pc::terminalText("\xc9\xcd\xbb"), "╔═╗");
  EXPECT_EQ(pc::terminalText("\x01\x1b\x7f"), "☺←⌂");
  for (int b = 0; b < 256; ++b) {
    const std::string text = pc::terminalText(std::string(1, static_cast<char>(b)));
    ASSERT_FALSE(text.empty()) << b;
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      ASSERT_FALSE(c < 32 || c == 127) << "byte " << b;
      if (c == 0xC2 && i + 1 < text.size()) {
        ASSERT_GT(static_cast<unsigned char>(text[i + 1]), 0x9F) << "byte " << b;
      }
    }
  }
}

TEST(TerminalText, AnsiColoursFollowTheDosOrder) {
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(pc::ansiForeground(c), foreground[c]) << c;
    EXPECT_EQ(pc::ansiBackground(c), foreground[c] + 10) << c;
  }
}

TEST(PlainTextSink, WritesLinesAndPlacesTextByRowAndColumn) {
  std::string out;
  pc::PlainTextSink sink(out);
  sink.textWritten("Hello", 7, 0);
  sink.textWritten(", world", 14, 1);
  sink.lineEnded();
  sink.screenCleared();
  EXPECT_EQ(out, "Hello, world\n");  // clearing prints nothing

  out.clear();
  sink.cursorPlaced(5, 10);
  sink.textWritten("1. Play", 7, 0);
  sink.cursorPlaced(6, 10);
  sink.textWritten("2. Quit", 7, 0);
  sink.cursorPlaced(6, 20);
  sink.textWritten("<", 7, 0);
  sink.cursorPlaced(6, 1);  // the same row again: goes on along the line
  sink.textWritten("\xdb", 7, 0);
  sink.finishLine();
  sink.finishLine();  // nothing open: nothing to end
  EXPECT_EQ(out, "         1. Play\n         2. Quit   <█\n");

  out.clear();
  sink.cursorPlaced(24, 1);
  sink.textWritten("last", 7, 0);
  sink.lineEnded();  // row 24 scrolls and stays row 24
  sink.cursorPlaced(24, 3);
  sink.textWritten("x", 7, 0);
  sink.lineEnded();
  EXPECT_EQ(out, "last\n  x\n");
}

TEST(PlainTextSink, TextThatWrapsAtTheScreensEdgeStaysOneLine) {
  std::string out;
  pc::PlainTextSink sink(out);
  pc::Display display;
  display.setMode(pc::VideoMode::Text80);
  display.setTextSink(&sink);
  display.print(std::string(85, 'a'));  // 80 on row 1, 5 on row 2
  EXPECT_EQ(display.rowText(2).substr(0, 6), "aaaaa ");  // the screen itself wraps as before
  display.locate(2, 10);                // further along the row it wrapped to: padded
  display.print("b");
  display.newLine();
  display.locate(24, 75);
  display.print(std::string(10, 'c'));  // wraps from the bottom row, which scrolls
  display.newLine();
  display.print("d");
  sink.finishLine();
  EXPECT_EQ(out, std::string(85, 'a') + "    b\n" + std::string(74, ' ') + std::string(10, 'c') +
                     "\nd\n");
}

TEST(TextOutput, WhatWasPrintedGoesOutBeforeAGraphicsModeIsEntered) {
  for (const bool ansi : {false, true}) {
    std::string written;
    pc::TextOutput output(ansi, [&](std::string_view bytes) { written += bytes; });
    pc::Display display;
    display.setMode(pc::VideoMode::Text80);
    display.setTextSink(&output);
    display.printLine("pic      bsv");
    display.print("Name?");
    EXPECT_EQ(written.find("pic"), std::string::npos) << "kept until something asks";
    output.graphicsEntered();
    EXPECT_NE(written.find("pic      bsv"), std::string::npos) << ansi;
    EXPECT_NE(written.find("Name?"), std::string::npos) << ansi;
  }
}

TEST(AnsiTextSink, ColoursPlacingClearingAndTheScrollRegion) {
  std::string out;
  pc::AnsiTextSink sink(out);
  sink.textWritten("A", 7, 0);
  sink.textWritten("B", 7, 0);
  sink.textWritten("C", 14, 1);
  sink.textWritten("D", 28, 4);  // 16 + 12: blinking light red
  EXPECT_EQ(out, "\x1b[0mAB\x1b[0;93;44mC\x1b[0;5;91;41mD");

  out.clear();
  sink.lineEnded();  // the new row must not take the red background
  EXPECT_EQ(out, "\x1b[0m\r\n");

  out.clear();
  sink.screenCleared();
  sink.cursorPlaced(3, 5);
  sink.textWritten("\xc4", 7, 0);
  EXPECT_EQ(out, "\x1b[0m\x1b[1;24r\x1b[2J\x1b[H\x1b[3;5H\x1b[0m─");
  EXPECT_TRUE(sink.regionActive());

  out.clear();
  sink.cursorPlaced(25, 1);
  sink.textWritten("x", 7, 0);
  sink.lineEnded();  // below the scroll region: scrolls rows 1..24 as the PC does
  EXPECT_EQ(out, "\x1b[25;1Hx\x1b[24;1H\r\n");

  out.clear();
  sink.textWritten("open", 7, 0);
  sink.release();
  EXPECT_FALSE(sink.regionActive());
  EXPECT_EQ(out, "open\x1b[0m\x1b" "7\x1b[r\x1b" "8\r\n");
  out.clear();
  sink.reclaim();
  EXPECT_EQ(out, "\x1b" "7\x1b[1;24r\x1b" "8");
  EXPECT_TRUE(sink.regionActive());
}

TEST(AnsiTextSink, AtTheEndTheShellGoesOnBelowTheProgramsScreen) {
  std::string out;
  pc::AnsiTextSink sink(out);
  sink.screenCleared();
  sink.cursorPlaced(20, 1);
  sink.textWritten("menu", 7, 0);
  sink.cursorPlaced(3, 7);
  sink.textWritten("?", 7, 0);
  out.clear();
  sink.release();  // a child takes over where the cursor is, as DOS had it
  EXPECT_EQ(out, "\x1b[0m\x1b" "7\x1b[r\x1b" "8\r\n");
  sink.reclaim();
  out.clear();
  sink.release(true);
  EXPECT_EQ(out, "\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[20;1H\r\n");
}

TEST(AnsiTextSink, RepaintDrawsTheDisplaysScreenAgain) {
  std::string out;
  pc::AnsiTextSink sink(out);
  pc::Display display;
  display.setTextSink(&sink);
  sink.repaint(display);  // the shell's lines are on the terminal, not a screen of ours
  EXPECT_EQ(out, "");
  display.setMode(pc::VideoMode::Text80);
  display.print("Hi");
  display.locate(3, 79);
  display.setColor(14, 1);
  display.print("abc");  // wraps to row 4
  display.setColor(7, 0);
  out.clear();
  sink.repaint(display);
  EXPECT_EQ(out,
            "\x1b[0m\x1b[1;24r\x1b[2J"
            "\x1b[1;1H\x1b[0mHi"
            "\x1b[3;1H" + std::string(78, ' ') + "\x1b[0;93;44mab"
            "\x1b[4;1Hc"
            "\x1b[0m\x1b[4;2H");
}

TEST(AnsiTextSink, StreamBeforeAnyClearHasNoRegion) {
  std::string out;
  pc::AnsiTextSink sink(out);
  sink.textWritten("line", 7, 0);
  sink.lineEnded();
  sink.release();
  EXPECT_EQ(out, "\x1b[0mline\r\n\x1b[0m");
  EXPECT_FALSE(sink.regionActive());
}

// ---- line editing --------------------------------------------------------------------------------

void typeKeys(pc::LineEditor& editor, const std::string& text) {
  for (char c : text) editor.key(std::string(1, c));
}

TEST(LineEditor, EchoesErasesAndEnds) {
  pc::Display display;
  display.setMode(pc::VideoMode::Text80);
  display.locate(3, 1);
  display.print("? ");
  pc::LineEditor editor(display, false);
  typeKeys(editor, "abc");
  editor.key("\b");
  editor.key(ext(72));  // extended keys do nothing
  editor.key("\t");     // nor do control characters
  typeKeys(editor, "d");
  EXPECT_EQ(display.rowText(3).substr(0, 6), "? abd ");
  EXPECT_EQ(editor.text(), "abd");
  EXPECT_TRUE(editor.key("\r"));
  EXPECT_EQ(display.cursorRow(), 4);
  EXPECT_EQ(display.cursorColumn(), 1);
}

TEST(LineEditor, EscTakesBackTheLineAndBackspaceStopsAtItsStart) {
  pc::Display display;
  display.setMode(pc::VideoMode::Text80);
  display.print("Name: ");
  pc::LineEditor editor(display, false);
  typeKeys(editor, "hello");
  editor.key("\x1b");
  EXPECT_EQ(editor.text(), "");
  EXPECT_EQ(display.rowText(1).substr(0, 12), "Name:       ");
  EXPECT_EQ(display.cursorColumn(), 7);
  editor.key("\b");  // nothing left to take back: the prompt stays
  EXPECT_EQ(display.rowText(1).substr(0, 6), "Name: ");
  typeKeys(editor, "ok");
  EXPECT_EQ(display.rowText(1).substr(0, 8), "Name: ok");
}

TEST(LineEditor, SevenBitAnswersRefuseHighCharacters) {
  for (const bool sevenBit : {true, false}) {
    pc::Display display;
    display.setMode(pc::VideoMode::Text80);
    pc::LineEditor editor(display, sevenBit);
    editor.key("a");
    editor.key("\x82");
    editor.key("b");
    EXPECT_EQ(editor.text(), sevenBit ? "ab" : "a\x82" "b");
  }
}

TEST(LineEditor, ErasingFollowsTheWrapAndTheScroll) {
  pc::Display display;
  display.setMode(pc::VideoMode::Vga256);
  display.locate(24, 39);
  pc::LineEditor editor(display, false);
  typeKeys(editor, "abc");  // c wraps past column 40 and scrolls the text area
  EXPECT_EQ(display.rowText(23).substr(38), "ab");
  EXPECT_EQ(display.rowText(24).substr(0, 1), "c");
  editor.key("\b");
  editor.key("\b");
  editor.key("\b");
  EXPECT_EQ(display.rowText(23).substr(38), "  ");
  EXPECT_EQ(display.rowText(24).substr(0, 1), " ");
  EXPECT_EQ(editor.text(), "");
}

TEST(LineEditor, TakesALongLineWhole) {
  pc::Display display;
  display.setMode(pc::VideoMode::Text80);
  pc::LineEditor editor(display, false);
  typeKeys(editor, std::string(1000, 'x') + "y");
  EXPECT_EQ(editor.text(), std::string(1000, 'x') + "y");
  editor.key("\b");
  EXPECT_EQ(editor.text(), std::string(1000, 'x'));
}

// ---- the terminal on redirected input and on a pseudo-terminal -------------------------------------

// Puts a file descriptor in place of standard input for the life of the object.
class StdinReplaced {
 public:
  explicit StdinReplaced(int fd) : saved_(dup(STDIN_FILENO)) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  ~StdinReplaced() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) read = fds[0], write = fds[1];
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWrite() {
    close(write);
    write = -1;
  }
  ~Pipe() {
    if (write >= 0) close(write);
  }
};

TEST(Terminal, KeysFromAPipeThenTheEndOfInput) {
  Pipe p;
  p.send("a\x1b[A\r\n\x1b");
  p.closeWrite();
  StdinReplaced in(p.read);
  pc::Terminal terminal;
  EXPECT_FALSE(terminal.inputIsTerminal());
  std::string key;
  ASSERT_TRUE(terminal.pollKey(key));
  EXPECT_EQ(key, "a");
  ASSERT_TRUE(terminal.pollKey(key));
  EXPECT_EQ(key, ext(72));
  ASSERT_TRUE(terminal.pollKey(key));
  EXPECT_EQ(key, "\r");
  ASSERT_TRUE(terminal.pollKey(key));  // the input ended: the ESC cannot be a sequence's start
  EXPECT_EQ(key, "\x1b");
  EXPECT_EQ(failureOf([&] { terminal.pollKey(key); }), pc::failure::InputPastEndOfFile);
  EXPECT_EQ(failureOf([&] { terminal.pollKey(key); }), pc::failure::InputPastEndOfFile);
  EXPECT_EQ(failureOf([&] { terminal.readRawLine(); }), pc::failure::InputPastEndOfFile);
}

TEST(Terminal, AnOpenPipeWithoutKeysAndALoneEsc) {
  Pipe p;
  StdinReplaced in(p.read);
  pc::Terminal terminal;
  std::string key;
  EXPECT_FALSE(terminal.pollKey(key));  // nothing there yet, and no end either
  p.send("\x1b");
  EXPECT_FALSE(terminal.pollKey(key));  // perhaps the start of a sequence
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  ASSERT_TRUE(terminal.pollKey(key));
  EXPECT_EQ(key, "\x1b");
  p.send("\x1b");
  p.send("[B");  // the rest of a sequence in time
  ASSERT_TRUE(terminal.pollKey(key));
  EXPECT_EQ(key, ext(80));
  p.send("zz");
  terminal.flushKeys();
  EXPECT_FALSE(terminal.pollKey(key));
}

TEST(Terminal, LinesFromAPipe) {
  Pipe p;
  // LF, CR LF and a CR alone each end a line; the number of the line next read follows them,
  // also over keys taken in between.
  p.send("one\r\ntwo\n\nthree\rfour\r");
  StdinReplaced in(p.read);
  pc::Terminal terminal;
  EXPECT_EQ(terminal.readRawLine(), "one");
  EXPECT_EQ(terminal.readRawLine(), "two");
  EXPECT_EQ(terminal.readRawLine(), "");
  EXPECT_EQ(terminal.linesTaken(), 3);
  EXPECT_EQ(terminal.readRawLine(), "three");
  EXPECT_EQ(terminal.readRawLine(), "four");  // its LF may be on its way: no wait for it
  p.send("\nk\r\nfive\r\rsix");
  p.closeWrite();
  std::string key;
  ASSERT_TRUE(terminal.pollKey(key));  // the LF of the CR before belonged to it
  EXPECT_EQ(key, "k");
  ASSERT_TRUE(terminal.pollKey(key));
  EXPECT_EQ(key, "\r");
  EXPECT_EQ(terminal.linesTaken(), 6);
  EXPECT_EQ(terminal.readRawLine(), "five");
  EXPECT_EQ(terminal.readRawLine(), "");
  EXPECT_EQ(terminal.readRawLine(), "six");  // the last line needs no line end
  EXPECT_EQ(terminal.linesTaken(), 9);
  EXPECT_EQ(failureOf([&] { terminal.readRawLine(); }), pc::failure::InputPastEndOfFile);
}

TEST(Terminal, PlainOutputGoesOutInGoodTimeAndWhole) {
  Pipe out;
  const int savedStdout = dup(STDOUT_FILENO);
  dup2(out.write, STDOUT_FILENO);
  std::string got;
  {
    pc::Terminal terminal;
    EXPECT_FALSE(terminal.outputIsTerminal());
    pc::TextSink& sink = terminal.sink();
    for (int i = 0; i < 300; ++i) {
      sink.textWritten(std::string(79, 'a' + i % 26), 7, 0);
      sink.lineEnded();
    }
    // Nothing asked for input yet, and still most of it is out already.
    pollfd p{out.read, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 0), 1);
    char buf[65536];
    const ssize_t n = read(out.read, buf, sizeof buf);
    ASSERT_GE(n, 16384);
    got.assign(buf, static_cast<size_t>(n));
    sink.textWritten("end", 7, 0);  // an open line is ended as the program ends
  }
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  out.closeWrite();
  char buf[65536];
  ssize_t n;
  while ((n = read(out.read, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(out.read);
  ASSERT_EQ(got.size(), 300u * 80 + 4);
  EXPECT_EQ(got.substr(0, 80), std::string(79, 'a') + "\n");
  EXPECT_EQ(got.substr(got.size() - 84), std::string(79, 'n') + "\nend\n");
}

TEST(Terminal, NoStandardInputAtAll) {
  const int saved = dup(STDIN_FILENO);
  close(STDIN_FILENO);
  {
    pc::Terminal terminal;
    std::string key;
    EXPECT_EQ(failureOf([&] { terminal.pollKey(key); }), pc::failure::InputPastEndOfFile);
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
}

// A pseudo-terminal whose slave side stands in for standard input.
struct PseudoTerminal {
  int master = -1, slave = -1;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
  termios modes(int fd) const {
    termios t{};
    tcgetattr(fd, &t);
    return t;
  }
};

bool isRaw(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }

TEST(Terminal, RawModeOnATerminalAndRestoredAfterwards) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  const int slaveCopy = dup(pty.slave);
  StdinReplaced in(pty.slave);
  ASSERT_FALSE(isRaw(pty.modes(slaveCopy)));
  {
    pc::Terminal terminal;
    EXPECT_TRUE(terminal.inputIsTerminal());
    std::string key;
    EXPECT_FALSE(terminal.pollKey(key));
    EXPECT_TRUE(isRaw(pty.modes(slaveCopy)));
    ASSERT_EQ(write(pty.master, "\x1bOPq", 4), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(terminal.waitKey(), ext(59));
    EXPECT_EQ(terminal.waitKey(), "q");
    terminal.suspend();  // a child process gets the terminal as the shell left it
    EXPECT_FALSE(isRaw(pty.modes(slaveCopy)));
    terminal.resume();
    EXPECT_TRUE(isRaw(pty.modes(slaveCopy)));
  }
  EXPECT_FALSE(isRaw(pty.modes(slaveCopy)));
  close(slaveCopy);
}

TEST(Terminal, RestoredOnSignalsAndExit) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, 0};
  for (const int sig : signals) {
    PseudoTerminal pty;
    ASSERT_GE(pty.slave, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      dup2(pty.slave, STDIN_FILENO);
      pc::Terminal terminal;
      std::string key;
      terminal.pollKey(key);
      if (!isRaw(pty.modes(STDIN_FILENO))) _exit(3);
      if (sig == 0) std::exit(0);  // exit without any destructor: the exit handler restores
      raise(sig);
      _exit(4);  // the signal must end the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (sig == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), sig);
      }
    }
    EXPECT_FALSE(isRaw(pty.modes(pty.slave))) << "signal " << sig;
    close(pty.slave);
  }
}

TEST(Terminal, InterruptsWhileAChildRunsAreTheChilds) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pty.slave, STDIN_FILENO);
    pc::Terminal terminal;
    std::string key;
    terminal.pollKey(key);
    terminal.suspend();
    raise(SIGINT);  // reaches the waiting program too, and must not end it
    raise(SIGQUIT);
    terminal.resume();
    if (!isRaw(pty.modes(STDIN_FILENO))) _exit(3);
    raise(SIGINT);  // its own again
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_FALSE(isRaw(pty.modes(pty.slave)));
  close(pty.slave);
}

TEST(Terminal, StoppedAndContinuedGivesTheTerminalBackAndTakesItAgain) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  int continued[2];
  ASSERT_EQ(pipe(continued), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, which its parent's session keeps from being orphaned
    dup2(pty.slave, STDIN_FILENO);
    pc::Terminal terminal;
    std::string key;
    terminal.pollKey(key);
    raise(SIGTSTP);  // as Ctrl+Z does; stops here until continued
    const char byte = isRaw(pty.modes(STDIN_FILENO)) ? 'r' : 'c';
    if (write(continued[1], &byte, 1) != 1) _exit(3);
    _exit(0);
  }
  close(continued[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_FALSE(isRaw(pty.modes(pty.slave)));  // the shell gets its terminal back
  kill(child, SIGCONT);
  char byte = 0;
  EXPECT_EQ(read(continued[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'r');  // and the program takes it again when continued
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(continued[0]);
  close(pty.slave);
}

// What the next program to read standard input gets: at most `limit` bytes, without waiting.
std::string unreadBytes(int fd, size_t limit = 16) {
  std::string bytes;
  char c;
  pollfd p{fd, POLLIN, 0};
  while (bytes.size() < limit && poll(&p, 1, 0) == 1 && (p.revents & POLLIN) && read(fd, &c, 1) == 1)
    bytes += c;
  return bytes;
}

TEST(Terminal, KeyWaitingLooksAtRedirectedInputWithoutReadingIt) {
  char path[] = "/tmp/terminal_test_keysXXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  close(file);
  struct Case {
    const char* name;
    enum { OpenPipe, EndedPipe, File } kind;
    std::string bytes;
    int answer;  // 1 a key waits, 0 none yet, or the failure number
  } cases[] = {
      {"open pipe, nothing yet", Case::OpenPipe, "", 0},
      {"open pipe holding an arrow", Case::OpenPipe, "\x1b[A", 1},
      {"pipe holding a key, writers gone", Case::EndedPipe, "x", 1},
      {"pipe that ran dry", Case::EndedPipe, "", pc::failure::InputPastEndOfFile},
      {"file holding a key", Case::File, "\r\n", 1},
      {"file at its end", Case::File, "", pc::failure::InputPastEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe p;
    int fd = p.read;
    if (c.kind == Case::File) {
      close(p.read);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
      fd = open(path, O_RDONLY);
    } else {
      p.send(c.bytes);
      if (c.kind == Case::EndedPipe) p.closeWrite();
    }
    const int other = dup(fd);  // the next reader's view of the same input
    {
      StdinReplaced in(fd);
      pc::Terminal terminal;
      for (int look = 0; look < 2; ++look) {  // looking twice sees the same
        int answer = 0;
        const int failure = failureOf([&] { answer = terminal.keyWaiting() ? 1 : 0; });
        EXPECT_EQ(failure != 0 ? failure : answer, c.answer) << "look " << look;
      }
    }
    EXPECT_EQ(unreadBytes(other), c.bytes);
    close(other);
  }
  unlink(path);
}

// Reads a key from a terminal as a program does, giving up after about a second.
std::string keyWithin(pc::Terminal& terminal) {
  std::string key;
  for (int i = 0; i < 1000 && !terminal.pollKey(key); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return key;
}

bool keyWaitingWithin(pc::Terminal& terminal) {
  for (int i = 0; i < 1000; ++i) {
    if (terminal.keyWaiting()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Terminal, AKeyLookedAtOnATerminalOutlivesTheProgram) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  const int slaveCopy = dup(pty.slave);
  StdinReplaced in(pty.slave);
  {
    pc::Terminal program;
    EXPECT_FALSE(program.keyWaiting());
    EXPECT_TRUE(isRaw(pty.modes(slaveCopy)));  // a key counts as it is pressed, not after Enter
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    EXPECT_TRUE(keyWaitingWithin(program));
  }
  // The terminal given back at the end keeps its input for whoever reads next.
  EXPECT_FALSE(isRaw(pty.modes(slaveCopy)));
  {
    pc::Terminal parent;
    EXPECT_EQ(keyWithin(parent), "x");
    // The failure message's wait still starts with the type-ahead discarded.
    ASSERT_EQ(write(pty.master, "yz", 2), 2);
    EXPECT_TRUE(keyWaitingWithin(parent));
    parent.flushKeys();
    EXPECT_FALSE(parent.keyWaiting());
  }
  close(slaveCopy);
}

TEST(Terminal, AltKeysOnATerminalAndAnEscThatWaitedAlone) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  StdinReplaced in(pty.slave);
  pc::Terminal terminal;
  std::string key;
  EXPECT_FALSE(terminal.pollKey(key));  // raw from now on
  ASSERT_EQ(write(pty.master, "\x1b" "3q", 3), 3);  // Alt+3, then q
  EXPECT_EQ(keyWithin(terminal), "q");
  // An Esc that was read and waited longer than the delay stays the Esc key, even when the
  // program looked again only after the next key had come.
  ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(terminal.pollKey(key));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(write(pty.master, "3", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(keyWithin(terminal), "\x1b");
  EXPECT_EQ(keyWithin(terminal), "3");
  ASSERT_EQ(write(pty.master, "\x1b[A\x1b\x1b[Bz", 8), 8);  // Up, Alt+Down, z
  EXPECT_EQ(keyWithin(terminal), ext(72));
  EXPECT_EQ(keyWithin(terminal), "z");
}

TEST(Terminal, EscAndAKeyFromAPipeAreTwoKeys) {
  Pipe p;
  p.send("\x1b" "3");
  p.closeWrite();
  StdinReplaced in(p.read);
  pc::Terminal terminal;
  EXPECT_EQ(terminal.waitKey(), "\x1b");
  EXPECT_EQ(terminal.waitKey(), "3");
}

// ---- the real host without a window --------------------------------------------------------------

TEST(RealHost, TypedLinesFromAPipeAreEchoedAndConverted) {
  Pipe p;
  p.send("Ren\xc3\xa9\r\nZoe\n");
  p.closeWrite();
  StdinReplaced in(p.read);
  pc::Machine m(pc::makeRealHost("terminal_test"), "terminal_test");
  EXPECT_TRUE(m.inputRedirected());
  EXPECT_EQ(m.readLine(false), "Ren\x82");
  EXPECT_EQ(m.readLine(true), "Zoe");
  const pc::Display& display = m.display();
  EXPECT_EQ(display.rowText(1).substr(0, 5), "Ren\x82 ");
  EXPECT_EQ(display.rowText(2).substr(0, 4), "Zoe ");
  EXPECT_EQ(display.cursorRow(), 3);
  EXPECT_EQ(failureOf([&] { m.inkey(); }), pc::failure::InputPastEndOfFile);
  EXPECT_EQ(failureOf([&] { m.readLine(false); }), pc::failure::InputPastEndOfFile);
  m.end(0);
}

TEST(RealHost, TraceLinesAndTheExitStatus) {
  char path[] = "/tmp/terminal_test_traceXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("VEKPC_TRACE", path, 1);
  {
    pc::Machine m(pc::makeRealHost("terminal_test"), "terminal_test");
    m.trace("mode vga");
    m.trace("song stop");
    m.end(3);
    m.end(4);  // only once
  }
  unsetenv("VEKPC_TRACE");
  EXPECT_EQ(readFileBytes(path), "mode vga\nsong stop\nexit 3\n");
  unlink(path);
}

// The environment variable is SDL's own; each case runs where no display is wanted.
class SdlDriverEnvironment {
 public:
  SdlDriverEnvironment(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~SdlDriverEnvironment() { unsetenv(name_); }

 private:
  const char* name_;
};

TEST(RealHost, OffscreenOrDummyVideoIsNoDisplay) {
  for (const char* driver : {"offscreen", "dummy"}) {
    SdlDriverEnvironment video("SDL_VIDEODRIVER", driver);
    pc::Machine m(pc::makeRealHost("terminal_test"), "terminal_test");
    EXPECT_EQ(failureOf([&] { m.setMode(pc::VideoMode::Vga256); }), 5) << driver;
    EXPECT_EQ(failureOf([&] { m.setMode(pc::VideoMode::Ega16); }), 5) << driver;
    EXPECT_EQ(failureOf([&] { m.setMode(pc::VideoMode::TextAsFound); }), 0) << driver;
  }
}

TEST(RealHost, BeepIsAShortToneWhenNoTerminalShowsTheOutput) {
  if (isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal: the beep is its bell";
  char path[] = "/tmp/terminal_test_beepXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  char tracePath[] = "/tmp/terminal_test_beeptraceXXXXXX";
  const int traceFd = mkstemp(tracePath);
  ASSERT_GE(traceFd, 0);
  close(traceFd);
  {
    SdlDriverEnvironment audio("SDL_AUDIODRIVER", "disk");
    SdlDriverEnvironment file("SDL_DISKAUDIOFILE", path);
    SdlDriverEnvironment trace("VEKPC_TRACE", tracePath);
    pc::Machine m(pc::makeRealHost("terminal_test"), "terminal_test");
    m.beep();
    // The disk device takes its samples in real time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
  unlink(path);
  ASSERT_GT(samples.size(), 2u * 44100 * 3 / 10);
  // A square wave: a level of +a or -a where it sounds, both channels alike, then silence.
  size_t first = samples.size(), last = 0, flips = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    EXPECT_EQ(samples[i], samples[i + 1]);
    if (samples[i] == 0) continue;
    EXPECT_FLOAT_EQ(std::abs(samples[i]), 0.25f);
    first = std::min(first, i / 2);
    if (last != 0 && (samples[i] > 0) != (samples[2 * last] > 0)) ++flips;
    last = i / 2;
  }
  ASSERT_LT(first, last);
  const double seconds = static_cast<double>(last - first + 1) / 44100;
  EXPECT_NEAR(seconds, 0.2, 0.002);
  EXPECT_NEAR(flips / (2 * seconds), 800, 20);  // two flips a period
  EXPECT_EQ(readFileBytes(tracePath), "beep\n");
  unlink(tracePath);
}

TEST(RealHost, TimePassesInIdleAndTicks) {
  pc::Machine m(pc::makeRealHost("terminal_test"), "terminal_test");
  const double before = m.elapsed();
  m.idle();
  EXPECT_GE(m.elapsed() - before, 0.0009);
  m.waitRetrace();
  const long tick = static_cast<long>(m.elapsed() * 70);
  m.waitRetrace();
  EXPECT_GT(static_cast<long>(m.elapsed() * 70), tick);
  const double t = m.timer();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 86400.0);
  EXPECT_EQ(failureOf([&] { m.setMode(pc::VideoMode::Text80); }), 0);
}

}  // namespace
