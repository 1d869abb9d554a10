/*
 * Paints ten small creature pictures in code and returns each with its file name. Every creature
 * has one function that lays filled shapes on a Canvas, where a later shape covers an earlier one,
 * so the order of the calls is part of the drawing. Symmetrical creatures paint their left half,
 * call mirror, and only then add one-sided things such as a club or sword. Where outline is used
 * it comes last, because it works from the finished silhouette. monsterPictures runs the functions
 * in turn and converts each canvas to an image grid.
 */
#include "demo/monster_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace demo {

namespace {

// The 16 colours by name, in the order of their numbers, for reading the drawings.
enum Colour {
  // Black must stay 0: a new canvas is zero-filled, and outline takes black to mean empty
  // background.
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  Grey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White
};

// A small painter over one image; coordinates from (0, 0) at the top left, clipped at the edges.
class Canvas {
 public:
  static constexpr int W = formats::MonsterImageWidth;
  static constexpr int H = formats::MonsterImageHeight;

  // Pixels outside the canvas are dropped here, and the shapes below all paint through this
  // method, so they may run over an edge.
  void dot(int x, int y, int c) {
    if (x >= 0 && x < W && y >= 0 && y < H) px_[y][x] = c;
  }
  int at(int x, int y) const { return (x >= 0 && x < W && y >= 0 && y < H) ? px_[y][x] : Black; }
  // Both corners are included and may come in either order.
  void rect(int x0, int y0, int x1, int y1, int c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) dot(x, y, c);
  }
  // The added 0.5 rounds the rim a little and keeps a radius of 0 from dividing by zero. With both
  // radii 1, the point (1, 0) gives 1 / 1.5 and is painted, while (1, 1) gives 2 / 1.5 and is not,
  // which leaves a plus of five pixels.
  void ellipse(int cx, int cy, int rx, int ry, int c) {
    for (int y = -ry; y <= ry; ++y)
      for (int x = -rx; x <= rx; ++x)
        if (double(x * x) / (rx * rx + 0.5) + double(y * y) / (ry * ry + 0.5) <= 1.0)
          dot(cx + x, cy + y, c);
  }
  // Stepping along the longer of the two spans leaves no gaps. An even thickness puts its extra
  // pixel to the right and below: 2 covers x to x + 1, and 4 covers x - 1 to x + 2.
  void line(int x0, int y0, int x1, int y1, int c, int thick = 1) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      // Equal end points give no steps, so t is set to 0 instead of 0 / 0 and a single spot is
      // painted.
      const double t = steps == 0 ? 0 : double(i) / steps;
      const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
      const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      rect(x - (thick - 1) / 2, y - (thick - 1) / 2, x + thick / 2, y + thick / 2, c);
    }
  }
  // The corners may run clockwise or anticlockwise, but must not all lie on one line, since the
  // test needs a real area to bound the fill.
  void triangle(int x0, int y0, int x1, int y1, int x2, int y2, int c) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Zero on the line from a to b, and of opposite sign on its two sides; a pixel is inside
        // when no two of the three results differ in sign.
        const auto side = [&](int ax, int ay, int bx, int by) {
          return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        };
        const int a = side(x0, y0, x1, y1), b = side(x1, y1, x2, y2), d = side(x2, y2, x0, y0);
        if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) dot(x, y, c);
      }
  }
  // The left half copied onto the right half, for creatures seen from the front.
  void mirror() {
    // The right half is overwritten, black pixels included, so anything painted there before this
    // call is lost.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W / 2; ++x) px_[y][W - 1 - x] = px_[y][x];
  }
  // Black pixels that touch the creature take the outline colour.
  void outline(int c) {
    // Neighbours are read from a copy; otherwise a freshly outlined pixel would count as creature
    // and the outline would spread right and down across the background.
    auto copy = px_;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (copy[y][x] == Black) {
          // Only the four direct neighbours count, not the diagonals. Black details inside the
          // creature are recoloured too wherever they touch another colour.
          const bool touches =
              (x > 0 && copy[y][x - 1] != Black) || (x + 1 < W && copy[y][x + 1] != Black) ||
              (y > 0 && copy[y - 1][x] != Black) || (y + 1 < H && copy[y + 1][x] != Black);
          if (touches) px_[y][x] = c;
        }
  }
  // The grid is addressed from 1, column first, while px_ counts from 0, row first.
  formats::ImageGrid grid() const {
    formats::ImageGrid g(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) g(x + 1, y + 1) = static_cast<int16_t>(px_[y][x]);
    return g;
  }

 private:
  std::array<std::array<int, W>, H> px_{};
};

void slime(Canvas& c) {
  c.ellipse(18, 37, 16, 10, Green);
  c.ellipse(18, 35, 14, 9, LightGreen);
  c.ellipse(18, 27, 7, 6, LightGreen);
  c.ellipse(18, 21, 3, 3, LightGreen);
  c.ellipse(11, 30, 2, 2, White);
  c.ellipse(13, 35, 3, 3, White);
  c.ellipse(23, 35, 3, 3, White);
  // The pupils are two pixels wide, so each of their pixels touches white and the closing outline
  // turns them green.
  c.rect(13, 35, 14, 37, Black);
  c.rect(23, 35, 24, 37, Black);
  c.line(14, 41, 22, 41, Green);
  c.dot(13, 40, Green);
  c.dot(23, 40, Green);
  c.outline(Green);
}

void rat(Canvas& c) {
  c.line(32, 38, 36, 30, LightMagenta);
  c.line(36, 30, 34, 22, LightMagenta);
  c.ellipse(21, 34, 12, 8, Grey);
  c.ellipse(10, 29, 7, 6, Grey);
  c.triangle(1, 33, 6, 25, 8, 33, Grey);
  c.ellipse(8, 22, 3, 4, Grey);
  c.ellipse(8, 22, 2, 2, LightMagenta);
  c.ellipse(14, 23, 3, 4, Grey);
  c.ellipse(14, 23, 2, 2, LightMagenta);
  c.dot(1, 32, LightMagenta);
  c.rect(8, 27, 9, 28, LightRed);
  c.line(3, 30, 0, 27, White);
  c.line(3, 31, 0, 33, White);
  c.rect(12, 40, 14, 44, DarkGrey);
  c.rect(26, 40, 28, 44, DarkGrey);
  c.rect(10, 44, 15, 45, LightMagenta);
  c.rect(24, 44, 29, 45, LightMagenta);
  c.ellipse(23, 31, 6, 3, White);
  c.outline(DarkGrey);
}

void beetle(Canvas& c) {
  // The legs fan out downwards: the first bends at (2, 18) and the last at (2, 36).
  for (int i = 0; i < 3; ++i) {
    c.line(9, 22 + 7 * i, 2, 18 + 9 * i, DarkGrey, 2);
    c.line(2, 18 + 9 * i, 1, 24 + 9 * i, DarkGrey);
  }
  // Only the legs need copying; the body that follows is painted whole across both halves.
  c.mirror();
  c.ellipse(18, 30, 12, 14, Brown);
  c.ellipse(18, 30, 10, 12, Red);
  // This seam stays black because the beetle is never outlined; outline would recolour it, as it
  // touches red on both sides.
  c.line(18, 17, 18, 44, Black);
  c.ellipse(12, 25, 2, 2, Yellow);
  c.ellipse(24, 25, 2, 2, Yellow);
  c.ellipse(13, 35, 2, 2, Yellow);
  c.ellipse(23, 35, 2, 2, Yellow);
  c.ellipse(18, 14, 7, 5, DarkGrey);
  c.line(14, 10, 10, 2, White, 2);
  c.line(22, 10, 26, 2, White, 2);
  c.ellipse(15, 13, 1, 1, LightRed);
  c.ellipse(21, 13, 1, 1, LightRed);
}

void wolf(Canvas& c) {
  c.line(31, 29, 37, 18, Grey, 4);
  c.ellipse(21, 30, 12, 7, Grey);
  c.ellipse(21, 33, 9, 4, White);
  c.rect(11, 34, 14, 46, Grey);
  c.rect(27, 34, 30, 46, Grey);
  c.rect(17, 34, 19, 45, DarkGrey);
  c.rect(23, 34, 25, 45, DarkGrey);
  c.ellipse(9, 22, 7, 6, Grey);
  c.ellipse(3, 26, 4, 3, Grey);
  c.triangle(4, 18, 7, 9, 10, 18, Grey);
  c.triangle(10, 18, 13, 9, 15, 18, Grey);
  c.triangle(6, 16, 7, 12, 9, 16, LightMagenta);
  c.ellipse(8, 21, 1, 1, Yellow);
  c.dot(0, 25, Black);
  c.dot(1, 25, Black);
  c.line(1, 29, 6, 29, White);
  c.dot(2, 28, White);
  c.dot(5, 28, White);
  c.outline(DarkGrey);
}

void goblin(Canvas& c) {
  c.triangle(3, 8, 12, 12, 11, 17, Green);
  c.ellipse(18, 13, 8, 8, Green);
  c.ellipse(14, 12, 2, 2, Yellow);
  c.dot(14, 12, LightRed);
  c.rect(13, 19, 18, 19, Black);
  c.dot(15, 20, White);
  c.rect(11, 23, 18, 36, Brown);
  c.line(11, 24, 5, 34, Green, 3);
  c.rect(12, 37, 15, 45, DarkGrey);
  c.rect(10, 45, 15, 47, Brown);
  // The club comes after this call, so the goblin holds it on one side only.
  c.mirror();
  c.line(18, 30, 18, 36, Yellow);
  c.rect(11, 29, 26, 30, Yellow);
  c.line(32, 34, 35, 12, Brown, 3);
  c.ellipse(35, 10, 3, 4, Brown);
  c.dot(35, 8, Grey);
  c.dot(34, 11, Grey);
  c.outline(DarkGrey);
}

void spider(Canvas& c) {
  for (int i = 0; i < 4; ++i) {
    const int y = 21 + 5 * i;
    // The knee rises less on each leg: 8 rows above the hip for the first, 1 row below it for the
    // last.
    c.line(12, y, 4, y - 8 + 3 * i, Grey, 2);
    c.line(4, y - 8 + 3 * i, 0, y + 6, Grey, 2);
  }
  c.mirror();
  c.ellipse(18, 35, 11, 10, Magenta);
  c.ellipse(18, 35, 4, 5, LightMagenta);
  c.line(18, 27, 18, 44, LightMagenta);
  c.ellipse(18, 21, 8, 7, DarkGrey);
  c.ellipse(15, 19, 2, 2, LightRed);
  c.ellipse(21, 19, 2, 2, LightRed);
  c.dot(13, 16, LightRed);
  c.dot(23, 16, LightRed);
  c.line(15, 26, 14, 30, White);
  c.line(21, 26, 22, 30, White);
}

void troll(Canvas& c) {
  c.ellipse(18, 10, 8, 8, Cyan);
  c.ellipse(14, 9, 2, 2, Yellow);
  c.dot(14, 9, Black);
  c.rect(13, 14, 18, 15, Black);
  c.dot(13, 13, White);
  c.ellipse(18, 27, 14, 11, Cyan);
  c.ellipse(18, 29, 9, 7, LightCyan);
  c.line(5, 22, 2, 38, Cyan, 5);
  c.rect(9, 35, 18, 40, Brown);
  c.rect(9, 40, 14, 46, Cyan);
  c.rect(7, 45, 14, 47, DarkGrey);
  c.mirror();
  c.rect(16, 3, 20, 4, DarkGrey);
  c.line(33, 40, 36, 14, Brown, 4);
  c.ellipse(35, 12, 3, 5, Brown);
  c.outline(DarkGrey);
}

void bat(Canvas& c) {
  c.triangle(17, 16, 0, 6, 4, 30, Magenta);
  // Shares the edge from (17, 16) to (4, 30) with the triangle above; edges are filled, so no gap
  // shows between them.
  c.triangle(17, 16, 4, 30, 12, 26, Magenta);
  c.line(17, 16, 0, 6, LightMagenta);
  c.line(0, 6, 2, 18, LightMagenta);
  c.line(2, 18, 4, 30, LightMagenta);
  c.ellipse(18, 21, 6, 9, DarkGrey);
  c.triangle(12, 12, 13, 5, 16, 12, DarkGrey);
  c.ellipse(15, 18, 2, 2, LightRed);
  c.dot(15, 18, Yellow);
  c.line(16, 25, 16, 28, White);
  c.line(14, 30, 14, 33, Grey);
  c.mirror();
  c.outline(Grey);
}

void skeleton(Canvas& c) {
  c.ellipse(18, 9, 8, 8, White);
  c.ellipse(14, 9, 2, 3, Black);
  c.dot(17, 13, Black);
  c.rect(13, 16, 18, 17, White);
  c.dot(14, 17, Black);
  c.dot(16, 17, Black);
  c.rect(18, 18, 18, 33, Grey);
  // Each rib ends one column nearer the spine than the one above, from column 11 down to 14. The
  // black rows between them survive because outline is not called here.
  for (int i = 0; i < 4; ++i) c.line(18, 20 + 3 * i, 11 + i, 22 + 3 * i, White);
  c.line(10, 19, 6, 29, White, 2);
  c.line(6, 29, 7, 36, White, 2);
  c.ellipse(18, 34, 6, 2, White);
  c.line(14, 36, 12, 46, White, 2);
  c.rect(9, 46, 13, 47, White);
  c.mirror();
  c.line(31, 36, 35, 6, LightCyan, 2);
  c.rect(29, 33, 36, 34, Yellow);
  c.line(31, 36, 31, 39, Brown, 2);
}

void dragon(Canvas& c) {
  // The wing goes first so that the body covers its root.
  c.triangle(22, 20, 37, 0, 35, 22, Red);
  c.triangle(22, 20, 35, 22, 30, 28, Red);
  c.line(37, 0, 35, 22, LightRed);
  c.ellipse(22, 33, 12, 10, LightRed);
  c.ellipse(19, 35, 7, 7, Yellow);
  c.line(31, 40, 37, 46, LightRed, 3);
  c.rect(13, 40, 17, 46, LightRed);
  c.rect(25, 41, 29, 46, LightRed);
  c.line(17, 26, 12, 14, LightRed, 5);
  c.ellipse(9, 11, 7, 5, LightRed);
  c.ellipse(4, 14, 4, 3, LightRed);
  c.triangle(8, 7, 11, 0, 12, 7, Yellow);
  c.triangle(12, 8, 16, 2, 15, 9, Yellow);
  c.ellipse(9, 10, 1, 1, Yellow);
  // Surrounded by yellow, this pupil ends up red once outline has run.
  c.dot(9, 10, Black);
  c.dot(1, 13, Black);
  c.line(1, 17, 7, 16, White);
  c.triangle(0, 19, 3, 17, 2, 24, Yellow);
  c.outline(Red);
}

}  // namespace

std::vector<MonsterPicture> monsterPictures() {
  struct Entry {
    const char* name;
    void (*draw)(Canvas&);
  };
  // A new creature needs a painting function and a row here; the result keeps this order.
  const Entry entries[] = {{"slime.vmi", slime},       {"rat.vmi", rat},
                           {"beetle.vmi", beetle},     {"wolf.vmi", wolf},
                           {"goblin.vmi", goblin},     {"spider.vmi", spider},
                           {"troll.vmi", troll},       {"bat.vmi", bat},
                           {"skeleton.vmi", skeleton}, {"dragon.vmi", dragon}};
  std::vector<MonsterPicture> out;
  for (const Entry& e : entries) {
    // A fresh canvas for each creature, so nothing of the previous one shows through.
    Canvas canvas;
    e.draw(canvas);
    MonsterPicture p;
    p.fileName = e.name;
    p.pixels = canvas.grid();
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace demo
