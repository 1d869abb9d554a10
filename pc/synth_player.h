// The song player of the real host: the synthesizer rendering into an audio output, started with
// the first operation that needs it, so programs without music never load a soundfont.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pc/audio_output.h"
#include "pc/devices.h"

namespace pc {

class Synth;

class SynthPlayer : public SongPlayer {
 public:
  // openAudio gives the audio output (nullptr when none could be opened), asked once.
  explicit SynthPlayer(std::function<AudioOutput*()> openAudio);
  ~SynthPlayer() override;
  SynthPlayer(const SynthPlayer&) = delete;
  SynthPlayer& operator=(const SynthPlayer&) = delete;

  int driverCode() override;
  bool play(const std::string& midiBytes, double seconds, bool freshStart) override;
  void stop() override;
  State state(double played, double seconds) override;

 private:
  void start();
  static void renderInto(void* user, float* frames, int frameCount);

  std::function<AudioOutput*()> openAudio_;
  bool started_ = false;
  int code_ = 0;
  AudioOutput* audio_ = nullptr;
  std::unique_ptr<Synth> synth_;
  bool streaming_ = false;
};

}  // namespace pc
