// The display's hot paths during play: a map refresh (one page copy and the sprite's two puts)
// and a screenful of graphics-mode text.
#include <benchmark/benchmark.h>

#include <string>

#include "pc/display.h"

namespace {

void BM_MapRefresh(benchmark::State& state) {
  pc::Display d;
  d.setMode(pc::VideoMode::Ega16);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 320; ++x) d.pset(x, y, (x / 16 + y / 16) % 16);
  d.copyPage(0, 1);
  const pc::ScreenImage mask = d.capture(0, 0, 15, 15);
  const pc::ScreenImage image = d.capture(16, 0, 31, 15);
  int cell = 0;
  for (auto _ : state) {
    d.copyPage(1, 0);
    const int x = (cell % 20) * 16, y = (cell / 20 % 12) * 16;
    d.put(x, y, mask, pc::PutMode::And);
    d.put(x, y, image, pc::PutMode::Or);
    ++cell;
    benchmark::DoNotOptimize(d.framebuffer());
  }
}
BENCHMARK(BM_MapRefresh);

void BM_FullScreenPrint(benchmark::State& state) {
  pc::Display d;
  d.setMode(pc::VideoMode::Ega16);
  const std::string row(40, '\xB2');
  for (auto _ : state) {
    d.locate(1, 1);
    for (int r = 1; r <= 24; ++r) d.printLine(row);  // the last line end scrolls the area
    d.locate(25, 1);
    d.print(row);
    benchmark::DoNotOptimize(d.framebuffer());
  }
}
BENCHMARK(BM_FullScreenPrint);

}  // namespace

BENCHMARK_MAIN();
