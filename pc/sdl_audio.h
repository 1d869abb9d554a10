// The sound output of the real host: one SDL audio device, stereo float at 44100 Hz, fed by the
// music's renderer and mixed with the speaker's beep.
#pragma once

#include <SDL.h>

#include "pc/audio_output.h"

namespace pc {

class SdlAudio : public AudioOutput {
 public:
  static constexpr int Rate = 44100;
  static constexpr double BeepSeconds = 0.2;
  static constexpr double BeepHertz = 800;

  // Opens the device; isOpen() tells whether one could be had.
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool isOpen() const { return device_ != 0; }

  int sampleRate() const override { return rate_; }
  void start(RenderFn fn, void* user) override;
  void stop() override;
  void lock() override;
  void unlock() override;

  // The speaker's short square tone, mixed over whatever plays (started again if it sounds).
  void beep();

  // Fills frames (interleaved stereo): the music's samples, then the beep added on top. Called
  // from the audio thread with the device locked.
  void mix(float* frames, int frameCount);

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = Rate;
  RenderFn render_ = nullptr;
  void* renderUser_ = nullptr;
  long beepFramesLeft_ = 0;
  long beepPhase_ = 0;
};

}  // namespace pc
