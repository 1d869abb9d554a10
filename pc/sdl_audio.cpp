#include "pc/sdl_audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes a screenful of complaints to standard error when a machine has no sound card, as
// SDL tries it. No card just means no sound here; the ALSA library SDL will load is told to
// keep quiet (it stays loaded for SDL, which opens the same one).
void quietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&ignoreAlsaMessage);
}

}  // namespace

SdlAudio::SdlAudio() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the terminal's handlers stay in charge
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = Rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 12 ms a block: closing the device waits for the block in hand, and the program's
  // end should not.
  want.samples = 512;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device really takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::start(RenderFn fn, void* user) {
  lock();
  render_ = fn;
  renderUser_ = user;
  unlock();
}

void SdlAudio::stop() {
  lock();
  render_ = nullptr;
  renderUser_ = nullptr;
  unlock();
}

void SdlAudio::lock() {
  if (device_) SDL_LockAudioDevice(device_);
}

void SdlAudio::unlock() {
  if (device_) SDL_UnlockAudioDevice(device_);
}

void SdlAudio::beep() {
  lock();
  beepFramesLeft_ = static_cast<long>(BeepSeconds * rate_);
  beepPhase_ = 0;
  unlock();
}

void SdlAudio::mix(float* frames, int frameCount) {
  std::fill(frames, frames + 2 * frameCount, 0.0f);
  if (render_) render_(renderUser_, frames, frameCount);
  if (beepFramesLeft_ <= 0) return;
  const long halfPeriod = std::max(1L, static_cast<long>(rate_ / (2 * BeepHertz)));
  const int n = static_cast<int>(std::min<long>(beepFramesLeft_, frameCount));
  for (int i = 0; i < n; ++i) {
    const float v = (beepPhase_ / halfPeriod) % 2 == 0 ? 0.25f : -0.25f;
    frames[2 * i] = std::clamp(frames[2 * i] + v, -1.0f, 1.0f);
    frames[2 * i + 1] = std::clamp(frames[2 * i + 1] + v, -1.0f, 1.0f);
    ++beepPhase_;
  }
  beepFramesLeft_ -= n;
}

void SdlAudio::callback(void* self, Uint8* stream, int bytes) {
  const int frameCount = bytes / static_cast<int>(2 * sizeof(float));
  static_cast<SdlAudio*>(self)->mix(reinterpret_cast<float*>(stream), frameCount);
}

}  // namespace pc
