// The window that shows the graphics modes: the 320 x 200 screen at 4:3, nearest-neighbour,
// letterboxed in a resizable window; keys and the mouse from it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/machine.h"

namespace pc {

// The DOS key of a key press in the window: "" when the PC has no key for it. With textInput
// the printable characters are left to the text events (they come as typed text there).
std::string dosKeyFromSdl(SDL_Keycode sym, uint16_t mod, bool textInput);

// The mouse driver's arrow, drawn over a 320 x 200 picture of colour numbers with its hot spot at
// (x, y): screen mask AND, cursor mask XOR (colour 15), clipped at the edges.
void drawMouseArrow(uint8_t* pixels, int pitch, int x, int y);

class SdlWindow {
 public:
  static constexpr int LogicalWidth = 320;
  static constexpr int LogicalHeight = 240;  // 200 rows shown at 4:3
  // The type-ahead the PC's keyboard buffer holds; later keys are dropped, so that a held key
  // does not run on long after it was let go.
  static constexpr size_t KeyBufferSize = 15;

  explicit SdlWindow(std::string title);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Whether SDL has a real video driver here (not its offscreen or dummy one).
  bool videoAvailable();
  // Creates the window (hidden until show()) if it does not exist; false when it cannot.
  bool open();
  bool isOpen() const { return window_ != nullptr; }
  void show();
  void hide();
  void close();

  // Takes the window's events: keys into the queue, the mouse, the close request.
  void pump();
  // Sleeps until an event comes or the time is up, then pumps.
  void waitEvents(int milliseconds);
  // True once after the window was closed by the user.
  bool takeCloseRequest();
  bool popKey(std::string& key);
  bool hasKey() const { return !keys_.empty(); }
  void clearKeys();
  void setTextInput(bool on);

  MouseState mouse();
  void setCursorVisible(bool visible);

  // Shows the display now.
  void present(const Display& display);
  // Something changed since the last present: the display, the cursor, the window.
  bool changed(const Display& display) const;
  // Seconds (monotonic) of the last present.
  double lastPresent() const { return lastPresent_; }

 private:
  void handle(const SDL_Event& e);
  void queueKey(std::string key);
  void updateMouse(int logicalX, int logicalY);

  std::string title_;
  int videoState_ = 0;  // 0 not tried, 1 available, -1 not available
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* indexed_ = nullptr;
  SDL_Surface* argb_ = nullptr;
  bool shown_ = false;
  bool closeRequested_ = false;
  bool textInput_ = false;
  std::deque<std::string> keys_;
  int mouseX_ = 160, mouseY_ = 100;  // picture pixels
  int buttons_ = 0;
  int pressedSinceRead_ = 0;  // a click between two reads is still seen by the next one
  bool cursorVisible_ = false;
  bool dirty_ = true;
  uint64_t presentedGeneration_ = 0;
  int presentedCursorX_ = -1, presentedCursorY_ = -1;
  bool presentedCursor_ = false;
  double lastPresent_ = 0;
  std::vector<SDL_Color> palette_;
};

}  // namespace pc
