// The real host at rest and at work: the processor share of a loop that polls for a key for ten
// seconds (in the terminal, and in the window when one can open), and the cost of a present of
// the window. The programs themselves are measured by bench/programs.sh.
//
// Run it under a display for the window figures, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/idle_bench
// IDLE_BENCH_SECONDS shortens or lengthens the idle loops (default 10).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "pc/display.h"
#include "pc/failure.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double idleSeconds() {
  const char* s = std::getenv("IDLE_BENCH_SECONDS");
  const double v = s ? std::atof(s) : 10.0;
  return v > 0 ? v : 10.0;
}

// A terminal nobody types on: the slave side of a fresh pseudo-terminal as standard input, so the
// host reads it in raw mode exactly as it reads a real one.
class QuietTerminal {
 public:
  QuietTerminal() : savedStdin_(dup(STDIN_FILENO)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    dup2(slave, STDIN_FILENO);
    close(slave);
    ok_ = true;
  }
  ~QuietTerminal() {
    dup2(savedStdin_, STDIN_FILENO);
    close(savedStdin_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return ok_; }

 private:
  int savedStdin_;
  int master_ = -1;
  bool ok_ = false;
};

// Polls for a key the way the programs' wait loops do, for the idle time, and reports the
// processor share (100 = one core busy).
void pollForKeys(benchmark::State& state, pc::Machine& m) {
  const double seconds = idleSeconds();
  for (auto _ : state) {
    const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    long polls = 0;
    while (wallSeconds() - wall0 < seconds) {
      benchmark::DoNotOptimize(m.inkey());
      ++polls;
    }
    const double wall = wallSeconds() - wall0;
    state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - cpu0) / wall;
    state.counters["polls_per_s"] = static_cast<double>(polls) / wall;
  }
}

// The floor the two figures below stand on: a loop that does nothing but sleep a millisecond.
// Every wake-up costs the kernel some time, so this is the least a 1 ms poll loop can cost here.
void BM_BareMillisecondSleeps(benchmark::State& state) {
  const double seconds = idleSeconds();
  for (auto _ : state) {
    const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    long sleeps = 0;
    while (wallSeconds() - wall0 < seconds) {
      usleep(1000);
      ++sleeps;
    }
    const double wall = wallSeconds() - wall0;
    state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - cpu0) / wall;
    state.counters["polls_per_s"] = static_cast<double>(sleeps) / wall;
  }
}
BENCHMARK(BM_BareMillisecondSleeps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleInTerminal(benchmark::State& state) {
  QuietTerminal terminal;
  if (!terminal.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  pc::Machine m(pc::makeRealHost("idle_bench"), "idle_bench");
  pollForKeys(state, m);
  m.end(0);
}
BENCHMARK(BM_IdleInTerminal)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void drawScene(pc::Display& d) {
  for (int y = 0; y < pc::Display::Height; ++y)
    for (int x = 0; x < pc::Display::Width; ++x) d.pset(x, y, (x / 16 + y / 16) % 16);
  d.locate(12, 10);
  d.print("idle in the window");
}

std::unique_ptr<pc::Machine> windowMachine() {
  auto m = std::make_unique<pc::Machine>(pc::makeRealHost("idle_bench"), "idle_bench");
  try {
    m->setMode(pc::VideoMode::Vga256);
  } catch (const pc::Failure&) {
    return nullptr;  // no window can open here
  }
  drawScene(m->display());
  m->present();
  return m;
}

void BM_IdleInWindow(benchmark::State& state) {
  auto m = windowMachine();
  if (!m) {
    state.SkipWithError("no window can open here (no display)");
    return;
  }
  m->mouseReset();
  m->mouseShow();
  pollForKeys(state, *m);
  m->end(0);
}
BENCHMARK(BM_IdleInWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A present of a changed picture, converted through the palette, the cursor drawn over it and
// scaled into the window: the whole screen changed, or one pixel (only its part is drawn).
void presentChanges(benchmark::State& state, bool whole) {
  auto m = windowMachine();
  if (!m) {
    state.SkipWithError("no window can open here (no display)");
    return;
  }
  m->mouseReset();
  m->mouseShow();
  int i = 0;
  for (auto _ : state) {
    if (whole)
      m->display().fillBox(0, 0, pc::Display::Width - 1, pc::Display::Height - 1, 1 + i % 2);
    else
      m->display().pset(i % pc::Display::Width, 100, 1 + i % 2);
    m->present();
    ++i;
  }
  m->end(0);
}

void BM_FullPresent(benchmark::State& state) { presentChanges(state, true); }
BENCHMARK(BM_FullPresent)->Unit(benchmark::kMicrosecond);

void BM_OnePixelPresent(benchmark::State& state) { presentChanges(state, false); }
BENCHMARK(BM_OnePixelPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
