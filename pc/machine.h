// The stand-in PC that every program is written against: display, keyboard, mouse, clock,
// speaker, music device and DOS. Programs never touch SDL, the terminal or POSIX themselves.
//
// A Machine runs on the small devices of one host (pc/devices.h), chosen when it is built: the
// real ones (an SDL window for the graphics modes, the terminal for text mode, audio through SDL)
// or those of the headless replay host used by tests, which takes its input from a script and
// keeps a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/display.h"
#include "pc/keys.h"

namespace pc {

class Music;
class Dos;
class Screen;
struct Devices;

// A host: builds its devices around the Machine's display (makeRealHost, makeReplayHost).
using Host = std::function<Devices(Display&)>;

struct MouseState {
  int x = 0;        // driver units: 0..638 in even steps in the 320-wide modes
  int y = 0;        // 0..199
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// Thrown to end the program from anywhere (an ordinary end, or the end after a failure message);
// runProgram() catches it and returns its status.
struct ProgramEnd {
  int status = 0;
};
[[noreturn]] void endProgram(int status);

// The engine's random number source: seeded from the clock, one value in [0, 1) per draw.
// Deterministic for a seed, so a replay with a fixed clock repeats every draw.
class Random {
 public:
  void seed(double seconds);
  float next();

 private:
  uint32_t state_ = 0x50000;
};

class Machine {
 public:
  // The host that the environment asks for: VEKPC_REPLAY=FILE selects the replay host (with
  // VEKPC_SNAPDIR and VEKPC_TRACE), anything else the real window and terminal.
  static std::unique_ptr<Machine> fromEnvironment(const std::string& programName);
  // A replay machine for in-process tests: the script text itself, not a file name.
  static std::unique_ptr<Machine> forReplay(const std::string& programName,
                                            const std::string& scriptText,
                                            const std::string& snapDir = ".",
                                            const std::string& tracePath = "");
  Machine(const Host& host, const std::string& programName);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const std::string& programName() const { return programName_; }

  // ---- video ------------------------------------------------------------------------------
  Display& display() { return display_; }
  // Switches the adapter's mode; failure 5 when the host cannot show it (no window can be opened,
  // or the replay script's `video` command says the adapter lacks it).
  void setMode(VideoMode mode);
  // Presents the screen and waits for the next tick of the 70 Hz retrace clock.
  void waitRetrace();
  // Presents the screen now (the key reads also present once a frame's time has passed, except
  // within a frame of a retrace wait: a loop that waits for the retrace is shown at its waits).
  void present();

  // ---- keyboard ---------------------------------------------------------------------------
  // The pending key without waiting: "" for none, one character, or NUL and the scan code for an
  // extended key. A read that finds nothing yields the processor as idle() does.
  std::string inkey();
  // Whether a key waits, leaving it in the keyboard buffer for the next read (of this program or,
  // after its end, of the program that started it). Finding none yields like inkey().
  bool keyWaiting();
  // One typed line, edited with Backspace and ended by Enter (the cursor then moves to the next
  // line). Echoed at the text cursor. With sevenBitOnly, keys of code 128 and above are refused,
  // and a piped line holding such a character ends the program with status 1 and a message that
  // names its line and the character. Failure 62 once standard input has ended.
  std::string readLine(bool sevenBitOnly);
  // Discards the type-ahead.
  void flushKeys();

  // ---- mouse (the driver's services) ------------------------------------------------------
  void mouseReset();
  void mouseShow();
  void mouseHide();
  MouseState mouseRead();
  // Whether the driver shows its cursor now (as many shows as hides since the reset's hide).
  bool mouseCursorVisible() const { return mouseCursorLevel_ == 0; }

  // ---- clock and speaker ------------------------------------------------------------------
  double timer();  // seconds since midnight, with fractions
  // Seconds since the program started (never goes back); no time passes for asking.
  double elapsed();
  // Yields the processor (1 ms of virtual time under replay), showing what was drawn once a
  // frame's time has passed: about a millisecond while someone is at work or a loop keeps to the
  // retrace, until input comes or the next 70 Hz tick once nobody has typed for a while.
  void idle();
  Random& random() { return random_; }
  void beep();

  // ---- music and DOS ----------------------------------------------------------------------
  Music& music();
  Dos& dos();

  // ---- redirection and tracing ------------------------------------------------------------
  bool inputRedirected() const;
  bool outputRedirected() const;
  // One line of the platform trace (VEKPC_TRACE); nothing when tracing is off.
  void trace(std::string_view line);

  // ---- processes and the end --------------------------------------------------------------
  // The terminal is handed to a child process and taken back afterwards.
  void suspendForChild();
  void resumeAfterChild();
  // The program ends: pending snapshots, the terminal restored, the exit status in the trace.
  // Only the first call counts.
  void end(int status);

 private:
  // The screen of the mode the display is in.
  Screen& screen();
  // Presents what changed now / once a frame's time has passed since the last present.
  void show();
  void showIfDue();
  // A poll's two halves: take the screen's events and show what is due, then yield.
  void pollScreen();
  void yieldAfterPoll();

  std::string programName_;
  Display display_;
  Random random_;
  std::unique_ptr<Devices> devices_;
  double lastPresent_ = 0;
  double lastInput_;  // when the last key was taken or a button held (elapsed seconds)
  double pacedUntil_ = 0;  // a frame after the last retrace wait: till then only a wait presents
  bool ended_ = false;
  std::unique_ptr<Music> music_;
  std::unique_ptr<Dos> dos_;
  // The driver's cursor flag: 0 shows the cursor, below 0 hides it; every hide needs its show.
  int mouseCursorLevel_ = -1;
};

}  // namespace pc
