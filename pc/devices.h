// The small devices a Machine is built from: a screen for the text modes and one for the graphics
// modes (each with its keyboard), a clock, a speaker, a song player and the session (trace,
// redirection, hand-over to a child, the end). A host supplies them once, when the Machine is
// built, and gives each the display then; the core never asks which host it runs on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/display.h"
#include "pc/machine.h"

namespace pc {

// A typed line that came whole.
struct WholeLine {
  std::string text;     // as it came: UTF-8, unfiltered
  long inputLine = 0;   // its line number in a pipe or file; 0 when typed at a terminal
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes the next key; false when none waits. Throws Failure(62) once standard input has ended
  // (text mode), and ProgramEnd when the window was closed.
  virtual bool pollKey(std::string& key) = 0;
  // Whether a key waits, without taking it: the next pollKey receives it, and so does the next
  // program to read the keyboard when this one ends first. Same failures as pollKey.
  virtual bool keyWaiting() = 0;
  // Waits for the next key of a typed line. Same failures.
  virtual std::string waitKey() = 0;
  // A line that comes whole: from a pipe or file, or typed with the terminal's own editing when
  // our echo would not be seen (echoSeen false). Nothing when the line is typed key by key.
  virtual std::optional<WholeLine> wholeLine(bool echoSeen) = 0;
  virtual void flushKeys() = 0;
  // A line is being typed (the window then takes typed text as text).
  virtual void lineTyping(bool) {}
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual bool canShow(VideoMode mode) = 0;
  // The display entered a mode this screen shows; left() when it entered one another screen
  // shows.
  virtual void entered(VideoMode mode) = 0;
  virtual void left() {}
  // Takes the events that wait (keys, the mouse, a close request); `always` asks for it now,
  // otherwise it may be skipped when it was done very recently. Ends the program once the window
  // was closed.
  virtual void pump(bool always) = 0;
  // The picture may differ from the one last shown.
  virtual bool changed() const = 0;
  // Shows the picture; false when it was the one shown already, so nothing was drawn.
  virtual bool present() = 0;
  // Sleeps until input comes (a key, the mouse, the window's events) or `seconds` have passed.
  // Input that came before and is still untaken ends it after a short yield, so that a loop that
  // leaves its keys waiting (one that reads only the clock) does not spin.
  virtual void waitForInput(double seconds) = 0;
  // Whether what is typed is seen where it is echoed (a window or a terminal, not a file).
  virtual bool echoSeen() const = 0;
  virtual Keyboard& keyboard() = 0;
  virtual MouseState mouse() { return {}; }
  virtual void setMouseCursorVisible(bool) {}
};

// The vertical retrace's rate, which every host's clock ticks at.
constexpr int RetraceHertz = 70;

class Clock {
 public:
  virtual ~Clock() = default;
  // Yields the processor for up to `seconds`, less when input comes to `wakeOn` first. The
  // virtual clock lets 1 ms pass whatever is asked.
  virtual void idle(double seconds, Screen& wakeOn) = 0;
  // Waits for the next tick of the 70 Hz retrace clock.
  virtual void waitTick() = 0;
  // Seconds since midnight, with fractions.
  virtual double timeOfDay() = 0;
  // Seconds since the program started (never goes back).
  virtual double elapsed() = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void beep() = 0;
};

// Where songs sound: the synthesizer over the audio stream, or silence on the virtual clock.
class SongPlayer {
 public:
  enum class State {
    Playing,
    Ended,    // its last event has played
    Refused,  // the synthesizer cannot read it
    Stalled,  // the audio stream stopped pulling samples long after the song's length
  };
  virtual ~SongPlayer() = default;
  // The music drivers' detect code: 257 both, 256 MIDI only, 1 sound only, 0 none.
  virtual int driverCode() = 0;
  // Starts a song (the bytes of a standard MIDI file) of `seconds` length; freshStart resets the
  // channels first. False when no player could take it.
  virtual bool play(const std::string& midiBytes, double seconds, bool freshStart) = 0;
  virtual void stop() = 0;
  // The song's state after `played` seconds of its `seconds`.
  virtual State state(double played, double seconds) = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  virtual bool inputRedirected() const = 0;
  virtual bool outputRedirected() const = 0;
  virtual void trace(std::string_view line) = 0;
  // One line for the user on standard error (why the program ends), after the text printed
  // before it.
  virtual void errorLine(std::string_view line) = 0;
  // The terminal is handed to a child process and taken back afterwards.
  virtual void suspendForChild() = 0;
  virtual void resumeAfterChild() = 0;
  // Called once as the program ends (pending snapshots, the terminal restored); the exit status
  // is traced by the caller afterwards.
  virtual void programEnding(int status) = 0;
};

// Everything a host supplies. Devices it does not have are null (a speaker).
struct Devices {
  Screen* textScreen = nullptr;
  Screen* graphicsScreen = nullptr;
  Clock* clock = nullptr;
  Speaker* speaker = nullptr;
  SongPlayer* songs = nullptr;
  Session* session = nullptr;
  std::shared_ptr<void> owner;  // keeps them alive
};

}  // namespace pc
