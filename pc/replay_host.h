// The headless replay host: input from a script, a virtual clock, snapshots as PNG and text, an
// optional trace. Used by in-process tests and, through VEKPC_REPLAY, by whole-program tests.
//
// The script holds one command a line (blank lines and lines starting with # are skipped):
//   key NAME            one key: a character, or enter esc tab backspace space up down left
//                       right home end pgup pgdn ins del f1..f12
//   type TEXT           the characters of TEXT          line TEXT   TEXT, then Enter
//   wait MS             MS ms of virtual time pass before the next command is taken
//   mouse X Y BUTTONS   the mouse in driver units (X 0..639, Y 0..199), buttons as bits
//   snap NAME           NAME.png and NAME.txt, the next time the program asks for input
//   snapat MS NAME      the same snapshot at the first poll MS ms after the start
//   clock HH:MM:SS      the virtual time of day (only until the first key is taken)
//   drivers both|midi|sound|none        video vga|ega|none
// A line that cannot be understood is reported on the error stream and skipped.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "pc/host.h"

namespace pc {

struct ReplayOptions {
  std::string programName;
  std::string scriptText;
  std::string snapDir = ".";
  std::string tracePath;             // "" for no trace
  std::ostream* textOut = nullptr;   // the text modes' plain lines; standard output when null
  std::ostream* errorOut = nullptr;  // script warnings, "replay: script ended"; standard error
};

Host makeReplayHost(const ReplayOptions& options);

}  // namespace pc
