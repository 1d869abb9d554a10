// The keyboard's vocabulary, as the PC's BIOS gives it: one character, or NUL followed by the
// scan code of an extended key. Every reader and every host names keys from here.
#pragma once

#include <string>

namespace pc {

// Scan codes of the extended keys the suite's programs and hosts know.
namespace scan {
constexpr int CtrlAt = 3;  // Ctrl+@ (NUL typed), as the keyboard reports it
constexpr int ShiftTab = 15;
constexpr int F1 = 59;  // F1..F10 are 59..68
constexpr int F2 = 60;
constexpr int F3 = 61;
constexpr int F4 = 62;
constexpr int F5 = 63;
constexpr int F6 = 64;
constexpr int F7 = 65;
constexpr int F8 = 66;
constexpr int F9 = 67;
constexpr int F10 = 68;
constexpr int Home = 71;
constexpr int Up = 72;
constexpr int PageUp = 73;
constexpr int Left = 75;
constexpr int Right = 77;
constexpr int End = 79;
constexpr int Down = 80;
constexpr int PageDown = 81;
constexpr int Insert = 82;
constexpr int Delete = 83;
constexpr int F11 = 133;
constexpr int F12 = 134;
}  // namespace scan

// An extended key as the keyboard reads give it: NUL and the scan code.
inline std::string extendedKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

// The plain keys by their codes.
constexpr char KeyBackspace = 8;
constexpr char KeyTab = 9;
constexpr char KeyEnter = 13;
constexpr char KeyEsc = 27;

// The keys as a keyboard read gives them, to compare a read with.
namespace keys {
inline const std::string Backspace(1, KeyBackspace);
inline const std::string Tab(1, KeyTab);
inline const std::string Enter(1, KeyEnter);
inline const std::string Esc(1, KeyEsc);
inline const std::string Up = extendedKey(scan::Up);
inline const std::string Down = extendedKey(scan::Down);
inline const std::string Left = extendedKey(scan::Left);
inline const std::string Right = extendedKey(scan::Right);
inline const std::string F1 = extendedKey(scan::F1);
inline const std::string F3 = extendedKey(scan::F3);
inline const std::string F5 = extendedKey(scan::F5);
inline const std::string F6 = extendedKey(scan::F6);
inline const std::string F7 = extendedKey(scan::F7);
}  // namespace keys

}  // namespace pc
