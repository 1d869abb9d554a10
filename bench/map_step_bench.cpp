// Map play on a replay machine: one map step with a move (the page copy and the sprite's two
// puts), and a whole map entry (the file read, the 240 tiles, the page copy, the sprite). The
// small game they play is written into a temporary directory, which is the current directory
// while the benchmarks run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/engine.h"
#include "formats/image_files.h"
#include "formats/map_file.h"
#include "pc/machine.h"
#include "testsupport/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

formats::ImageGrid grid(int color) {
  formats::ImageGrid g(formats::TileSize, formats::TileSize);
  for (int y = 1; y <= formats::TileSize; ++y)
    for (int x = 1; x <= formats::TileSize; ++x)
      g(x, y) = static_cast<int16_t>((color + x + y) % 16);
  return g;
}

// Ten walkable tiles, a sprite and one map of all ten tiles, silent so that no song is loaded.
class BenchGame {
 public:
  BenchGame() : dir_(scratch_.path()), inDir_(dir_) {
    for (int t = 1; t <= 10; ++t)
      writeFile(dir_ / ("t" + std::to_string(t) + ".vtl"), formats::tileImageBytes(grid(t), false));
    writeFile(dir_ / "ego.vsp", formats::spriteImageBytes(grid(0)));
    formats::MapData map;
    for (int r = 1; r <= formats::MapRows; ++r)
      for (int c = 1; c <= formats::MapColumns; ++c)
        map.mapTiles(c - 1, r - 1) = static_cast<int16_t>(1 + (c + r) % 10);
    writeFile(dir_ / "bench.map", formats::mapFileBytes(map));

    machine_ = pc::Machine::forReplay("vek", "drivers none\n");
    vek_ = std::make_unique<engine::Engine>(*machine_);
    engine::EngineState& s = vek_->state;
    machine_->setMode(pc::VideoMode::Ega16);
    for (int t = 1; t <= 10; ++t) s.tileFiles(t) = "t" + std::to_string(t) + ".vtl";
    engine::prepareTileImages(*vek_);
    engine::preparePlayerSprite(*vek_);
    s.curMap = "bench.map";
    s.player.playerX = 10;
    s.player.playerY = 6;
    s.player.playerLevel = 1;
    s.debugLine = engine::No;
    s.gameLoaded = engine::No;
    engine::enterMap(*vek_);
  }
  ~BenchGame() {
    vek_.reset();
    machine_.reset();
  }

  engine::Engine& vek() { return *vek_; }

 private:
  testsupport::ScratchDirectory scratch_{"bench"};
  fs::path dir_;
  testsupport::CurrentDirectory inDir_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<engine::Engine> vek_;
};

void BM_MapStepWithMove(benchmark::State& state) {
  BenchGame game;
  engine::Engine& vek = game.vek();
  bool goRight = true;
  for (auto _ : state) {
    vek.state.currentKey = goRight ? pc::keys::Right : pc::keys::Left;
    goRight = !goRight;
    engine::runMapStep(vek);
    benchmark::DoNotOptimize(vek.display().framebuffer());
  }
}
BENCHMARK(BM_MapStepWithMove);

void BM_MapEntry(benchmark::State& state) {
  BenchGame game;
  engine::Engine& vek = game.vek();
  for (auto _ : state) {
    vek.state.prevMapMusic = vek.state.mapMusic;
    engine::enterMap(vek);
    benchmark::DoNotOptimize(vek.display().framebuffer());
  }
}
BENCHMARK(BM_MapEntry);

}  // namespace

BENCHMARK_MAIN();
