// The intro pictures: the 256-colour picture (275 x 156 colour numbers of the default palette)
// and the points that the 16-colour intro draws in white.
#pragma once

#include <string>

namespace demo {

constexpr int IntroWidth = 275;
constexpr int IntroHeight = 156;

// vekbios.vbf: the colour numbers, 275 a line separated by commas; CR LF line ends.
std::string introPictureText(const std::string& title, const std::string& subtitle);
// egabios.vbf: one "x,y" point a line.
std::string introPointsText();

// The suite's own pair, which a new game directory receives until its author draws others.
std::string starterIntroPictureText();
std::string starterIntroPointsText();

}  // namespace demo
