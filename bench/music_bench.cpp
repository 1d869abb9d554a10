// The synthesizer's share of one core while a song plays: the CPU time it takes to render one
// second of a busy four-part song, in the audio stream's block size, for each soundfont
// installed. The "core_percent" counter is that CPU time as a percentage of the audio time;
// "peak" is the loudest sample, to see how far the mix stays from clipping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pc/midi_writer.h"
#include "pc/synth.h"

namespace {

constexpr int Rate = 44100;
constexpr int Block = 1024;  // frames the audio stream asks for at a time

// Sixteen bars at 140 beats a minute: melody, three-note chords, bass and drums, the kind of
// song the games loop behind their maps.
std::string busySong() {
  const int q = 96;  // ticks a quarter note
  pc::MidiTrackWriter conductor;
  conductor.tempo(0, 60000000 / 140);
  pc::MidiTrackWriter melody, chords, bass, drums;
  melody.programChange(0, 0, 73);
  chords.programChange(0, 1, 0);
  bass.programChange(0, 2, 33);
  const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
  const int roots[] = {0, 5, 7, 3};
  for (int bar = 0; bar < 16; ++bar) {
    const int root = 48 + roots[bar % 4];
    for (int beat = 0; beat < 4; ++beat) {
      const int key = 72 + scale[(bar * 3 + beat * 2) % 8];
      melody.noteOn(0, 0, key, 96).noteOff(q, 0, key);
      bass.noteOn(0, 2, root - 12, 110).noteOff(q, 2, root - 12);
    }
    for (int n : {0, 4, 7}) chords.noteOn(0, 1, root + n, 70);
    chords.noteOff(4 * q, 1, root).noteOff(0, 1, root + 4).noteOff(0, 1, root + 7);
    for (int eighth = 0; eighth < 8; ++eighth) {
      const int drum = eighth % 4 == 0 ? 36 : eighth % 4 == 2 ? 38 : 42;
      drums.noteOn(0, 9, drum, 100).noteOn(0, 9, 42, 60).noteOff(q / 2, 9, drum).noteOff(0, 9, 42);
    }
  }
  return pc::writeMidiFile(1, q, {conductor, melody, chords, bass, drums});
}

void renderSong(benchmark::State& state, const std::string& soundfont) {
  static std::unique_ptr<pc::Synth> synth;
  if (!synth || synth->soundfont() != soundfont) {
    synth = std::make_unique<pc::Synth>(Rate, std::vector<std::string>{soundfont});
  }
  if (!synth->started()) {
    state.SkipWithError("the soundfont did not load");
    return;
  }
  const std::string song = busySong();
  synth->play(song, true);
  std::vector<float> frames(2 * Block);
  double audioSeconds = 0;
  float peak = 0;
  const std::clock_t cpuStart = std::clock();
  for (auto _ : state) {
    for (int done = 0; done < Rate; done += Block) {
      synth->render(frames.data(), Block);
      for (float f : frames) peak = std::max(peak, std::fabs(f));
      if (synth->state() != pc::Synth::SongState::Playing) synth->play(song, false);
    }
    audioSeconds += 1.0;
    benchmark::DoNotOptimize(frames.data());
  }
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  state.counters["core_percent"] = 100 * cpuSeconds / audioSeconds;
  state.counters["peak"] = peak;
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> seen;
  for (const std::string& path : pc::Synth::standardSoundfonts()) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    if (error || !seen.insert(real.string()).second) continue;
    const std::string name = "render_song/" + real.filename().string();
    benchmark::RegisterBenchmark(name.c_str(), renderSong, path)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
