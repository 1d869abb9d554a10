// Draws a text screen as the window shows it, for the window test to compare screenshots with:
// reads lines "COLOUR TEXT" (TEXT in code page 437 as UTF-8; a line of COLOUR alone is an empty
// line) and prints each from the top of the 80 x 25 text screen in that colour on black, then
// writes the 640 x 400 picture in the standard colours.
//
//   text_picture OUT.ppm < LINES
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/text_screen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: text_picture OUT.ppm < LINES\n");
    return 2;
  }
  pc::Display display;
  display.setMode(pc::VideoMode::Text80);
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t blank = line.find(' ');
    int color = 7;
    try {
      color = std::stoi(line.substr(0, blank));
    } catch (const std::exception&) {
      std::fprintf(stderr, "text_picture: no colour at the start of: %s\n", line.c_str());
      return 2;
    }
    display.setColor(color, 0);
    if (blank != std::string::npos) display.print(pc::utf8ToCp437(line.substr(blank + 1)));
    display.newLine();
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(pc::TextScreen::Width) * pc::TextScreen::Height);
  pc::drawTextScreen(display, pc::TextScreenView{}, pixels.data(), pc::TextScreen::Width);
  std::ofstream out(argv[1], std::ios::binary);
  out << "P6\n" << pc::TextScreen::Width << " " << pc::TextScreen::Height << "\n255\n";
  for (uint8_t p : pixels) {
    const pc::Rgb c = pc::standardColor(p);
    out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
  }
  return out ? 0 : 1;
}
