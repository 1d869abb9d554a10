// Where the synthesizer sends its samples: the real host's SDL audio stream, or a test's fake.
#pragma once

namespace pc {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Renders interleaved stereo float frames; called from the audio thread.
  using RenderFn = void (*)(void* user, float* frames, int frameCount);
  virtual int sampleRate() const = 0;
  virtual void start(RenderFn fn, void* user) = 0;
  virtual void stop() = 0;
  // Held while players are created, played and deleted (std::lock_guard takes it).
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

}  // namespace pc
