// What a Machine needs from the world outside the PC. Two hosts exist: the real one (SDL window
// for graphics modes, the terminal for text mode, SDL audio) and the headless replay host.
// Only pc/ sees this interface.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pc/display.h"
#include "pc/machine.h"

namespace pc {

// Where the music device sends its samples (the real host's SDL audio stream), or nothing.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Renders interleaved stereo float frames; called from the audio thread.
  using RenderFn = void (*)(void* user, float* frames, int frameCount);
  virtual int sampleRate() const = 0;
  virtual void start(RenderFn fn, void* user) = 0;
  virtual void stop() = 0;
  virtual void lock() = 0;  // held while players are created, played and deleted
  virtual void unlock() = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual bool isReplay() const = 0;

  // ---- video ----
  virtual bool canShow(VideoMode mode) = 0;
  // Called after the display entered a mode: opens or closes the window, attaches the text sink.
  virtual void modeEntered(Display& display, VideoMode mode) = 0;
  virtual void present(const Display& display) = 0;
  virtual void setMouseCursorVisible(bool visible) = 0;

  // ---- input ----
  // Takes the next key from the host's queue, pumping window or terminal events first. Returns
  // false when no key waits. Throws Failure(62) once standard input has ended (text mode), and
  // ProgramEnd when the window was closed.
  virtual bool pollKey(Display& display, std::string& key) = 0;
  // Whether a key waits, without taking it: the next pollKey receives it, and so does the next
  // program to read the keyboard when this one ends first. Same failures as pollKey.
  virtual bool keyWaiting(Display& display) = 0;
  // A whole typed line, echoed on the display. Same failures as pollKey.
  virtual std::string readLine(Display& display, bool sevenBitOnly) = 0;
  virtual void flushKeys() = 0;
  virtual MouseState mouse() = 0;
  virtual bool inputRedirected() const = 0;
  virtual bool outputRedirected() const = 0;

  // ---- time ----
  // Yields about a millisecond (the replay host lets 1 ms of virtual time pass).
  virtual void idle() = 0;
  // Waits for the next tick of the 70 Hz retrace clock.
  virtual void waitTick() = 0;
  // Seconds since midnight, with fractions.
  virtual double timeOfDay() = 0;
  // Seconds since the program started (never goes back).
  virtual double elapsed() = 0;

  // ---- sound ----
  virtual void beep() = 0;
  // The music drivers' detect code: 257 both, 256 MIDI only, 1 sound only, 0 none.
  virtual int musicDriverCode() = 0;
  // The audio stream, or nullptr when no device could be opened (and always under replay).
  virtual AudioOutput* audio() = 0;

  // ---- processes ----
  // The terminal is handed to a child process and taken back afterwards.
  virtual void suspendForChild() = 0;
  virtual void resumeAfterChild() = 0;

  // ---- tracing and the end ----
  virtual void trace(std::string_view line) = 0;
  // Called once as the program ends: pending snapshots, the exit status in the trace, the
  // terminal restored.
  virtual void programEnding(const Display& display, int status) = 0;
};

std::unique_ptr<Host> makeRealHost(const std::string& programName);
// scriptText is the script's contents; snapDir where snapshots go; tracePath "" for no trace.
std::unique_ptr<Host> makeReplayHost(const std::string& programName, const std::string& scriptText,
                                     const std::string& snapDir, const std::string& tracePath);

}  // namespace pc
