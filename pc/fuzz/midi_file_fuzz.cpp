// Feeds any bytes to the MIDI file reader and, when it takes them, to the synthesizer that plays
// what it took: neither may read outside the data, and a song the reader accepts has a length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/midi_file.h"
#include "pc/music.h"
#include "pc/synth.h"
#include "testsupport/fuzz_support.h"

namespace {

using fuzzsupport::check;

// One synthesizer for the whole run: loading the soundfont is the slow part.
pc::Synth& synth() {
  static pc::Synth instance(22050);
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto file = pc::parseMidiFile(bytes);
  const double seconds = pc::midiFileSeconds(bytes);
  if (!file) {
    check(seconds == -1);
    return 0;
  }
  check(std::isfinite(seconds) && seconds >= 0);
  check(file->tracks.size() <= pc::MaxMidiTracks && file->division > 0);
  check(pc::midiSeconds(*file) >= 0);
  // What the synthesizer is handed is only ever a file the reader accepted.
  if (synth().started() && seconds > 0) {
    synth().play(bytes, true);
    std::vector<float> frames(2 * 512);
    for (int i = 0; i < 4; ++i) synth().render(frames.data(), 512);
    for (float f : frames) check(std::isfinite(f));
    synth().stop();
  }
  return 0;
}
