// The window that shows the graphics modes: the 320 x 200 screen at 4:3, letterboxed in a
// resizable window, drawn by the processor straight into the window's own surface (no OpenGL);
// keys and the mouse from it. Once open it also shows the text modes, as the 640 x 400 picture of
// the 80 x 25 text screen at the same 4:3.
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

// How one axis of the picture is scaled: target pixel i shows source pixel `first`, blended
// towards `first + 1` by weight/256, the share of the target pixel that the next source pixel
// covers. So every source pixel is a block of the same size at any scale, where nearest-
// neighbour would make some rows of 200 three pixels high and others four; a block's edge that
// falls inside a target pixel gives one soft pixel there.
struct ScaleTap {
  int first = 0;
  int weight = 0;  // 0..255
};
std::vector<ScaleTap> areaScaleTaps(int sourceSize, int targetSize);

// Where the 4:3 picture stands in a window of this size: as large as fits, in the middle.
SDL_Rect pictureRect(int windowWidth, int windowHeight);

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

  // Shows the display now, unless the picture (pixels, palette, mouse cursor, window size) is the
  // one shown already. In a text mode the picture is the text screen, with the text cursor while
  // a line is typed.
  void present(const Display& display);
  // Something may have changed since the last present: the display, the cursor, the window, the
  // blinking of the text cursor.
  bool changed(const Display& display) const;
  // Seconds (monotonic) of the last present.
  double lastPresent() const { return lastPresent_; }
  // How many times the window was really drawn.
  uint64_t presents() const { return presents_; }
  // The program's pass over its input ended (it reads the keys again). The mouse reads of one
  // pass answer alike, what the window knew at the first of them; a press stays in the reads
  // until a pass has seen it, however short it was, and after that shows while it is held.
  void mousePassEnded();

 private:
  void handle(const SDL_Event& e);
  void queueKey(std::string key);
  void updateMouse(int windowX, int windowY);
  void toggleFullscreen();
  // The system's pointer shows unless our arrow is drawn over a graphics picture.
  void updateSystemPointer();
  // Frames of the 70 Hz text refresh since the typed line began (0 when none is typed): the text
  // cursor blinks only while a line is awaited, so a still text screen costs no presents.
  uint32_t textFrame() const;
  // Draws the text screen (text) or the framebuffer with the mouse arrow into nextPixels_.
  void render(const Display& display, bool text);
  // Draws the source rectangle [x0, x1) x [y0, y1) of shownPixels_ (sourceWidth_ x sourceHeight_)
  // into the window's surface; the whole surface (bars included) when whole.
  void draw(SDL_Surface* surface, bool whole, int x0, int y0, int x1, int y1);

  std::string title_;
  int videoState_ = 0;  // 0 not tried, 1 available, -1 not available
  SDL_Window* window_ = nullptr;
  bool shown_ = false;
  bool closeRequested_ = false;
  bool textInput_ = false;
  double textInputSince_ = 0;
  std::deque<std::string> keys_;
  int mouseX_ = 160, mouseY_ = 100;  // picture pixels
  int buttons_ = 0;     // held now
  int kept_ = 0;        // pressed since the last pass ended: reported even when let go
  int reported_ = 0;    // of kept_, those the reads of this pass report
  bool passRead_ = false;  // the pass has read the mouse: its reads answer passMouse_
  double passReadAt_ = 0;
  MouseState passMouse_;
  bool cursorVisible_ = false;
  bool dirty_ = true;  // the window needs drawing whatever it shows (exposed, resized)
  uint64_t presentedGeneration_ = 0;
  int presentedCursorX_ = -1, presentedCursorY_ = -1;
  bool presentedCursor_ = false;
  bool presentedText_ = false;  // the picture shown is the text screen
  bool presentedTextCursor_ = false;
  int presentedTextRow_ = 0, presentedTextColumn_ = 0;
  uint32_t presentedBlink_ = 0;  // the text frame's blink phase (frames / 8)
  double lastPresent_ = 0;
  uint64_t presents_ = 0;

  // The picture last drawn: colour numbers with the cursor over them, and the colours; 320 x 200
  // for the graphics modes, 640 x 400 for the text screen.
  int sourceWidth_ = Display::Width, sourceHeight_ = Display::Height;
  std::vector<uint8_t> shownPixels_, nextPixels_;
  std::vector<Rgb> shownPalette_, nextPalette_;
  std::vector<uint32_t> surfaceColors_;  // shownPalette_ in the surface's pixel format
  uint32_t surfaceFormat_ = 0;
  int shownWidth_ = 0, shownHeight_ = 0;  // the surface size it was drawn at
  SDL_Rect picture_{};
  std::vector<ScaleTap> columns_, rows_;
  SDL_Surface* staging_ = nullptr;  // for a window surface of another depth than 32 bits
  std::vector<uint32_t> rowBuffer_;
};

}  // namespace pc
