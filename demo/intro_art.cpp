#include "demo/intro_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/display.h"

namespace demo {

namespace {

struct Colour {
  double r, g, b;  // 0..255
};

Colour mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A fixed pseudo-random sequence, so that every build draws the same picture.
class Dice {
 public:
  uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_ = 20250611u;
};

// The default palette's colour nearest to c; the picture is painted in true colour and then
// matched, with an ordered dither so that the sky's gradient shows no bands.
int nearestPaletteIndex(Colour c) {
  int best = 0;
  double bestDistance = 1e18;
  for (int i = 0; i < 248; ++i) {  // 248..255 are black like 0
    const pc::Rgb p = pc::defaultVgaColor(i);
    const double dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
    const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

class Picture {
 public:
  Picture() : px_(static_cast<size_t>(IntroWidth * IntroHeight), Colour{0, 0, 0}) {}
  void set(int x, int y, Colour c) {
    if (x >= 0 && x < IntroWidth && y >= 0 && y < IntroHeight) px_[y * IntroWidth + x] = c;
  }
  Colour get(int x, int y) const { return px_[y * IntroWidth + x]; }

  // Text in the 8 x 8 font, each glyph pixel drawn as a scale x scale block.
  void text(const std::string& s, int x, int y, int scale, Colour c) {
    const auto& font = pc::font8x8();
    for (size_t i = 0; i < s.size(); ++i)
      for (int row = 0; row < 8; ++row) {
        const uint8_t bits = font[static_cast<unsigned char>(s[i]) * 8 + row];
        for (int col = 0; col < 8; ++col)
          if (bits & (0x80 >> col))
            for (int dy = 0; dy < scale; ++dy)
              for (int dx = 0; dx < scale; ++dx)
                set(x + (static_cast<int>(i) * 8 + col) * scale + dx, y + row * scale + dy, c);
      }
  }
  void centredText(const std::string& s, int y, int scale, Colour c, Colour shadow) {
    const int x = (IntroWidth - static_cast<int>(s.size()) * 8 * scale) / 2;
    text(s, x + 1, y + 1, scale, shadow);
    text(s, x, y, scale, c);
  }

  std::vector<int> indices() const {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<int> out;
    out.reserve(px_.size());
    for (int y = 0; y < IntroHeight; ++y)
      for (int x = 0; x < IntroWidth; ++x) {
        const double d = (bayer[y % 4][x % 4] / 16.0 - 0.5) * 28;
        const Colour c = get(x, y);
        out.push_back(nearestPaletteIndex({c.r + d, c.g + d, c.b + d}));
      }
    return out;
  }

 private:
  std::vector<Colour> px_;
};

// vekbios.vbf's text: the colour numbers, 275 a line.
std::string pictureText(const Picture& p) {
  const std::vector<int> idx = p.indices();
  std::string out;
  out.reserve(idx.size() * 4 + IntroHeight * 2);
  for (int y = 0; y < IntroHeight; ++y) {
    // A value is ended by a comma or by the line end; a comma before the line end would make an
    // empty value of its own.
    for (int x = 0; x < IntroWidth; ++x) {
      if (x > 0) out += ',';
      out += std::to_string(idx[static_cast<size_t>(y * IntroWidth + x)]);
    }
    out += "\r\n";
  }
  return out;
}

void addPoint(std::string& out, int x, int y) {
  out += std::to_string(x) + "," + std::to_string(y) + "\r\n";
}

double ridge(double x, double a, double b, double c) {
  return std::sin(x * a) * 6 + std::sin(x * b + 1.3) * 4 + std::sin(x * c + 0.4) * 2;
}

}  // namespace

std::string introPictureText(const std::string& title, const std::string& subtitle) {
  Picture p;
  const Colour night{12, 10, 48}, dusk{120, 40, 100}, glow{250, 140, 50};
  const int horizon = 112;
  for (int y = 0; y < IntroHeight; ++y)
    for (int x = 0; x < IntroWidth; ++x) {
      const double t = double(y) / horizon;
      p.set(x, y, t < 0.6 ? mix(night, dusk, t / 0.6) : mix(dusk, glow, (t - 0.6) / 0.4));
    }
  Dice dice;
  for (int i = 0; i < 70; ++i) {
    const int x = dice.below(IntroWidth), y = dice.below(60);
    p.set(x, y, {230, 230, 255});
  }
  // The sun, setting behind the far hills.
  for (int y = -26; y <= 26; ++y)
    for (int x = -26; x <= 26; ++x)
      if (x * x + y * y <= 26 * 26)
        p.set(196 + x, 104 + y, mix({255, 235, 140}, {255, 170, 60}, (y + 26) / 52.0));

  for (int x = 0; x < IntroWidth; ++x) {
    const int far = horizon - 18 + static_cast<int>(ridge(x, 0.031, 0.077, 0.19));
    for (int y = far; y < IntroHeight; ++y) p.set(x, y, {80, 36, 90});
    const int near = horizon + 4 + static_cast<int>(ridge(x + 40, 0.022, 0.051, 0.13) * 0.8);
    for (int y = near; y < IntroHeight; ++y) p.set(x, y, {34, 18, 46});
  }
  // A castle on the left hill, with a lit window.
  const Colour stone{20, 10, 30};
  const int base = horizon + 2;
  auto block = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) p.set(x, y, stone);
  };
  block(30, base - 22, 78, base + 10);
  block(24, base - 40, 36, base + 10);
  block(72, base - 34, 84, base + 10);
  block(48, base - 52, 58, base);
  for (int x = 24; x <= 84; x += 4)
    block(x, base - 44 + (x < 40 ? 0 : x < 70 ? 18 : 6), x + 1, base);
  for (int i = 0; i < 4; ++i) block(24 + i * 4, base - 44, 25 + i * 4, base - 40);
  for (int i = 0; i < 3; ++i) block(48 + i * 4, base - 56, 49 + i * 4, base - 52);
  for (int y = base - 46; y <= base - 42; ++y)
    for (int x = 52; x <= 54; ++x) p.set(x, y, {255, 200, 80});
  for (int y = base - 14; y <= base - 10; ++y)
    for (int x = 40; x <= 42; ++x) p.set(x, y, {255, 200, 80});
  // The lake below, with the sun's reflection.
  for (int y = 134; y < IntroHeight; ++y)
    for (int x = 0; x < IntroWidth; ++x) {
      const double wave = std::sin(x * 0.35 + y * 1.7);
      Colour water = mix({20, 24, 70}, {8, 8, 30}, (y - 134) / 22.0);
      if (std::abs(x - 196) < 18 - (y - 134) / 2 && wave > 0.2) water = {240, 160, 70};
      p.set(x, y, water);
    }

  p.centredText(title, 12, 2, {255, 210, 70}, {60, 20, 20});
  p.centredText(subtitle, 34, 1, {225, 225, 255}, {20, 10, 40});
  return pictureText(p);
}

std::string introPointsText() {
  std::string out;
  auto point = [&](int x, int y) { addPoint(out, x, y); };
  auto segment = [&](int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 2;
    for (int i = 0; i < n; ++i) point(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n);
  };
  Dice dice;
  for (int i = 0; i < 160; ++i) point(dice.below(320), dice.below(110));
  // A crown drawn in points, between the two circles.
  const int left = 150, right = 206, top = 118, valley = 136, band = 146, bottom = 156;
  const int middle = (left + right) / 2;
  segment(left, bottom, left, top);
  segment(left, top, (left + middle) / 2, valley);
  segment((left + middle) / 2, valley, middle, top - 6);
  segment(middle, top - 6, (middle + right) / 2, valley);
  segment((middle + right) / 2, valley, right, top);
  segment(right, top, right, bottom);
  segment(right, bottom, left, bottom);
  segment(left, band, right, band);
  return out;
}

// The suite's own intro, for a game whose author has drawn none yet: a field of tiles running
// to the horizon under a clear morning sky, the suite's name over it.
std::string starterIntroPictureText() {
  Picture p;
  const int horizon = 84;
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < IntroWidth; ++x)
      p.set(x, y, mix({40, 90, 200}, {170, 215, 250}, double(y) / horizon));
  // The tiles: a checkerboard seen in perspective, its rows narrowing towards the horizon.
  const double eye = 60, centre = IntroWidth / 2.0;
  for (int y = horizon; y < IntroHeight; ++y) {
    const double depth = eye / (y - horizon + 1);
    for (int x = 0; x < IntroWidth; ++x) {
      const double u = (x - centre) * depth / 16, v = depth * 4;
      const bool light = (static_cast<int>(std::floor(u)) + static_cast<int>(std::floor(v))) % 2 == 0;
      const Colour tile = light ? Colour{90, 190, 90} : Colour{40, 130, 60};
      p.set(x, y, mix(tile, {150, 200, 220}, std::min(1.0, depth / 40)));
    }
  }
  p.centredText("VEK", 20, 4, {255, 255, 255}, {20, 40, 110});
  p.centredText("a new game begins here", 60, 1, {250, 250, 210}, {20, 40, 110});
  return pictureText(p);
}

// The suite's own 16-colour intro: the suite's name written in points among a few stars.
std::string starterIntroPointsText() {
  std::string out;
  Dice dice;
  for (int i = 0; i < 120; ++i) addPoint(out, dice.below(320), dice.below(200));
  const auto& font = pc::font8x8();
  const std::string name = "VEK";
  const int scale = 4, left = 160 - static_cast<int>(name.size()) * 8 * scale / 2, top = 50;
  for (size_t i = 0; i < name.size(); ++i)
    for (int row = 0; row < 8; ++row) {
      const uint8_t bits = font[static_cast<unsigned char>(name[i]) * 8 + row];
      for (int col = 0; col < 8; ++col)
        if (bits & (0x80 >> col))
          for (int dy = 0; dy < scale; dy += 2)
            for (int dx = 0; dx < scale; dx += 2)
              addPoint(out, left + (static_cast<int>(i) * 8 + col) * scale + dx, top + row * scale + dy);
    }
  return out;
}

}  // namespace demo
