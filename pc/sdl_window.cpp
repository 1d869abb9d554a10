/*
 * Turns SDL window events into DOS keys and a mouse state, and paints the display's picture into
 * the window's surface, scaled to a 4:3 shape. open() creates the window hidden and show() reveals
 * it; present() does nothing until both have run. pump() and waitEvents() feed handle(), which
 * fills the key queue, the mouse position, the button bits and the dirty flag, and popKey() and
 * mouse() read the input back. present() has render() build the next picture, compares it with the
 * one shown, swaps the two and lets draw() repaint the differing rectangle, or everything after a
 * resize, a palette change or lost window contents.
 */
#include "pc/sdl_window.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pc/keys.h"
#include "pc/monotonic.h"
#include "pc/text_screen.h"

namespace pc {

namespace {

// The characters of the US layout's keys with Shift held.
char shifted(char c) {
  // The two strings pair up by position and must stay equally long: '[' stands at index 13 and so
  // does '{'. A character not listed comes back unchanged.
  static constexpr std::string_view plain = "`1234567890-=[]\\;',./";
  static constexpr std::string_view shift = "~!@#$%^&*()_+{}|:\"<>?";
  const size_t i = plain.find(c);
  return i == std::string_view::npos ? c : shift[i];
}

// A set bit keeps the picture's pixel and a clear bit blackens it; the highest bit is the leftmost
// column. Row 0, 0x3FFF, blackens the two leftmost pixels.
constexpr uint16_t arrowScreenMask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                          0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x00FF,
                                          0x30FF, 0xF87F, 0xF87F, 0xFCFF};
// Applied after the screen mask: a set bit flips the low four bits, so a pixel just blackened
// becomes colour 15. Row 1, 0x4000, lights the second column between two black ones.
constexpr uint16_t arrowCursorMask[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                          0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                          0x0600, 0x0300, 0x0300, 0x0000};

// One UTF-8 character of typed text as the PC's character, or -1 when the code page lacks it.
int typedCharacter(std::string_view utf8Char) {
  const std::string cp = utf8ToCp437(utf8Char);
  if (cp.size() != 1) return -1;
  const unsigned char c = static_cast<unsigned char>(cp[0]);
  // A '?' that was not typed as one is taken as the conversion's substitute for a character the
  // code page lacks.
  if (c == '?' && utf8Char != "?") return -1;
  // Control codes come through dosKeyFromSdl() from the key events, so they are refused as typed
  // text.
  if (c < 32 || c == 127) return -1;
  return c;
}

}  // namespace

// An empty result means the key gives the program nothing, and queueKey() drops it. With textInput
// on, printable keys return empty because SDL's text event delivers the same character; answering
// here as well would queue it twice. Enter, Esc, Tab, Backspace and the cursor keys still come
// from here.
std::string dosKeyFromSdl(SDL_Keycode sym, uint16_t mod, bool textInput) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return std::string(1, KeyEnter);
    case SDLK_ESCAPE: return std::string(1, KeyEsc);
    case SDLK_TAB: return shift ? extendedKey(scan::ShiftTab) : std::string(1, KeyTab);
    case SDLK_BACKSPACE: return std::string(1, KeyBackspace);
    case SDLK_UP: return extendedKey(scan::Up);
    case SDLK_DOWN: return extendedKey(scan::Down);
    case SDLK_LEFT: return extendedKey(scan::Left);
    case SDLK_RIGHT: return extendedKey(scan::Right);
    case SDLK_HOME: return extendedKey(scan::Home);
    case SDLK_END: return extendedKey(scan::End);
    case SDLK_PAGEUP: return extendedKey(scan::PageUp);
    case SDLK_PAGEDOWN: return extendedKey(scan::PageDown);
    case SDLK_INSERT: return extendedKey(scan::Insert);
    case SDLK_DELETE: return extendedKey(scan::Delete);
    case SDLK_F11: return extendedKey(scan::F11);
    case SDLK_F12: return extendedKey(scan::F12);
    case SDLK_KP_DIVIDE: return textInput ? "" : "/";
    case SDLK_KP_MULTIPLY: return textInput ? "" : "*";
    case SDLK_KP_MINUS: return textInput ? "" : "-";
    case SDLK_KP_PLUS: return textInput ? "" : "+";
    default: break;
  }
  // F1 to F10 run on without a gap in both numberings, so F3 becomes scan::F1 + 2. F11 and F12 do
  // not follow on and have their own cases above.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return extendedKey(scan::F1 + static_cast<int>(sym - SDLK_F1));
  if ((sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD) {
    // Keypad digits with Num Lock, the cursor keys printed on them without.
    static constexpr char digits[] = "1234567890.";
    static constexpr int cursor[] = {scan::End,  scan::Down, scan::PageDown, scan::Left,
                                     0,          scan::Right, scan::Home,   scan::Up,
                                     scan::PageUp, scan::Insert, scan::Delete};
    // SDL numbers the keypad 1 to 9 and then 0, so the 0 key lands at index 9 and the period is
    // put at 10; both tables keep that order.
    const int i = sym == SDLK_KP_PERIOD ? 10 : static_cast<int>(sym - SDLK_KP_1);
    if (numLock) return textInput ? "" : std::string(1, digits[i]);
    // The zero entry is the keypad's 5, which has no cursor key on it and gives nothing without
    // Num Lock.
    return cursor[i] ? extendedKey(cursor[i]) : "";
  }
  if (sym >= 'a' && sym <= 'z') {
    // Ctrl with a letter gives the control codes 1 to 26, Ctrl+C being 3. It is tested before
    // textInput so that these keys work while a line is typed too.
    if (ctrl) return std::string(1, static_cast<char>(sym - 'a' + 1));
    if (textInput) return "";
    const char c = static_cast<char>(sym);
    // Shift and Caps Lock cancel each other: a capital comes out only when exactly one of them is
    // on.
    return std::string(1, shift != caps ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (sym >= 32 && sym < 127) {
    if (ctrl || textInput) return "";
    const char c = static_cast<char>(sym);
    // Caps Lock is left out here on purpose of the layout: it acts on letters alone, while digits
    // and signs follow Shift.
    return std::string(1, shift ? shifted(c) : c);
  }
  return "";
}

// Gives each target pixel the source pixel it starts in and the share, out of 256, of the next
// one. Scaling 2 pixels to 3 yields pixel 0 alone, then an even mix of 0 and 1 (weight 128), then
// pixel 1 alone. The first values never decrease, which draw() needs for its binary searches.
std::vector<ScaleTap> areaScaleTaps(int sourceSize, int targetSize) {
  std::vector<ScaleTap> taps(static_cast<size_t>(std::max(targetSize, 0)));
  if (sourceSize <= 0 || targetSize <= 0) return taps;
  // Target pixel i spans [i, i + 1) * sourceSize / targetSize of the source; in whole numbers,
  // everything is counted in units of 1 / targetSize of a source pixel.
  const long s = sourceSize, t = targetSize;
  for (long i = 0; i < t; ++i) {
    const long start = i * s, end = (i + 1) * s;
    const long first = start / t, edge = (first + 1) * t;
    ScaleTap& tap = taps[static_cast<size_t>(i)];
    tap.first = static_cast<int>(first);
    // The span ends inside its first source pixel, or there is no further pixel to mix in; the tap
    // then reads a single one.
    if (end <= edge || first + 1 >= s) continue;
    // Only when the picture shrinks can a pixel span more than two; it then takes the next one.
    const long w = std::min(end - edge, t) * 256 / (end - start);
    if (w >= 256) tap.first = static_cast<int>(first + 1);
    else tap.weight = static_cast<int>(w);
  }
  return taps;
}

// The largest 4:3 rectangle that fits, centred. A 1920 x 1080 window first tries a height of 1440,
// which is too tall, so it becomes 1440 x 1080 with bars of 240 pixels left and right. Negative
// sizes count as 0.
SDL_Rect pictureRect(int windowWidth, int windowHeight) {
  const int w = std::max(windowWidth, 0), h = std::max(windowHeight, 0);
  int pw = w, ph = w * 3 / 4;
  if (ph > h) {
    ph = h;
    pw = h * 4 / 3;
  }
  return SDL_Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// The point (x, y) is the arrow's top left corner. Parts beyond the picture's edges are skipped,
// so the position may lie right at the border; pixels must hold Display::Height rows of pitch
// bytes.
void drawMouseArrow(uint8_t* pixels, int pitch, int x, int y) {
  for (int row = 0; row < 16; ++row) {
    const int py = y + row;
    if (py < 0 || py >= Display::Height) continue;
    for (int col = 0; col < 16; ++col) {
      const int px = x + col;
      if (px < 0 || px >= Display::Width) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
      uint8_t& p = pixels[py * pitch + px];
      if (!(arrowScreenMask[row] & bit)) p = 0;
      if (arrowCursorMask[row] & bit) p ^= 0x0F;
    }
  }
}

SdlWindow::SdlWindow(std::string title) : title_(std::move(title)) {}

// The window and the staging surface go before the video subsystem they were made with is shut
// down.
SdlWindow::~SdlWindow() {
  close();
  if (videoState_ > 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The first call decides and its answer is kept: videoState_ is 0 before the attempt, -1 after a
// failure and 1 after success. The hints come before the initialisation because SDL reads them as
// it starts.
bool SdlWindow::videoAvailable() {
  if (videoState_ != 0) return videoState_ > 0;
  // The terminal's signal handlers restore the terminal; SDL must not take the signals over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The click that brings the window to the front also counts as a click for the program.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's surface is plain memory the X server copies; asking whether OpenGL would be
  // faster loads the whole OpenGL stack (tens of MB, a tenth of a second) for a 320 x 200 picture
  // that changes a few times a second.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // With neither an X nor a Wayland display only the console's own can show a window; trying the
  // others would only print their complaints.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  // Set ahead of the attempt, so that each early return below leaves the failure remembered and no
  // later call tries again.
  videoState_ = -1;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL can also start drivers that show nothing, such as its dummy one; these count as having no
  // video.
  const bool real = driver && (strcasecmp(driver, "x11") == 0 || strcasecmp(driver, "wayland") == 0 ||
                               strcasecmp(driver, "kmsdrm") == 0);
  if (!real) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_StopTextInput();  // on by default; only a typed line wants it
  videoState_ = 1;
  return true;
}

bool SdlWindow::open() {
  if (window_) return true;
  if (!videoAvailable()) return false;
  int scale = 3;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    // The largest whole scale that stays within nine tenths of the desktop in both directions,
    // kept between 1 and 3. If the desktop's size cannot be read, 3 stands.
    const int fit = std::min(desktop.w * 9 / 10 / LogicalWidth, desktop.h * 9 / 10 / LogicalHeight);
    scale = std::clamp(fit, 1, 3);
  }
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             LogicalWidth * scale, LogicalHeight * scale,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, LogicalWidth, LogicalHeight);
  sourceWidth_ = Display::Width;
  sourceHeight_ = Display::Height;
  presentedText_ = false;
  // Shown and next buffers start equal in size; later calls swap them, so both must remain valid
  // at all times.
  shownPixels_.assign(Display::Width * Display::Height, 0);
  nextPixels_ = shownPixels_;
  shownPalette_.assign(256, Rgb{0, 0, 0});
  nextPalette_ = shownPalette_;
  // No surface has this size, so the first present() counts as a resize and computes picture_,
  // columns_ and rows_ before draw() uses them.
  shownWidth_ = shownHeight_ = 0;
  dirty_ = true;
  return true;
}

void SdlWindow::show() {
  if (!window_ || shown_) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  shown_ = true;
  updateSystemPointer();
  dirty_ = true;
}

void SdlWindow::hide() {
  if (!window_ || !shown_) return;
  SDL_HideWindow(window_);
  shown_ = false;
}

// May be called with no window open, as the destructor does. Waiting keys and button states are
// forgotten, so a reopened window does not start with old input.
void SdlWindow::close() {
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  shown_ = false;
  keys_.clear();
  buttons_ = kept_ = reported_ = 0;
  passRead_ = false;
  if (textInput_) setTextInput(false);
  // The pointer may have been hidden for the drawn arrow; it must not stay hidden once the window
  // is gone.
  if (videoState_ > 0) SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindow::queueKey(std::string key) {
  // When the buffer is full the new key is lost and the older ones stay. Empty strings are dropped
  // here so that callers can pass on a translation unchecked.
  if (key.empty() || keys_.size() >= KeyBufferSize) return;
  keys_.push_back(std::move(key));
}

void SdlWindow::updateMouse(int windowX, int windowY) {
  // The letterbox bars count as the nearest edge.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const SDL_Rect r = pictureRect(w, h);
  // A window without area would divide by zero below; the last position stays.
  if (r.w <= 0 || r.h <= 0) return;
  // The position is kept in picture pixels. With a picture 320 pixels wide shown 960 wide, a
  // pointer 480 pixels from its left edge gives 480 * 320 / 960 = 160.
  mouseX_ = std::clamp((windowX - r.x) * Display::Width / r.w, 0, Display::Width - 1);
  mouseY_ = std::clamp((windowY - r.y) * Display::Height / r.h, 0, Display::Height - 1);
}

void SdlWindow::toggleFullscreen() {
  // The desktop fullscreen flag consists of two bits, one of them shared with plain fullscreen, so
  // the masked value is compared with the whole flag.
  const Uint32 full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full == SDL_WINDOW_FULLSCREEN_DESKTOP ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

void SdlWindow::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
        // What the window held may be lost or of another size: draw all of it again.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      // Alt+Enter belongs to the window and never reaches the program. Repeats are swallowed too,
      // or holding the keys would switch back and forth.
      if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
        if (!e.key.repeat && window_) toggleFullscreen();
        break;
      }
      queueKey(dosKeyFromSdl(k.sym, k.mod, textInput_));
      break;
    }
    case SDL_TEXTINPUT: {
      if (!textInput_) break;
      const std::string_view text(e.text.text);
      for (size_t i = 0; i < text.size();) {
        // The lead byte tells the length of the UTF-8 character: 0xC3 starts one of 2 bytes. The
        // minimum below keeps a sequence cut off at the end within the text.
        size_t n = 1;
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) n = 4;
        else if (lead >= 0xE0) n = 3;
        else if (lead >= 0xC0) n = 2;
        n = std::min(n, text.size() - i);
        const int c = typedCharacter(text.substr(i, n));
        if (c >= 0) queueKey(std::string(1, static_cast<char>(c)));
        i += n;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      updateMouse(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      updateMouse(e.button.x, e.button.y);
      int bit = 0;
      if (e.button.button == SDL_BUTTON_LEFT) bit = 1;
      else if (e.button.button == SDL_BUTTON_RIGHT) bit = 2;
      else if (e.button.button == SDL_BUTTON_MIDDLE) bit = 4;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        buttons_ |= bit;
        // kept_ holds the press until a mouse pass has reported it, so a click shorter than the
        // time between two reads is still seen. Clearing the reported bit lets a press that
        // arrives during a pass survive the end of that pass.
        kept_ |= bit;
        reported_ &= ~bit;
      } else {
        // A release leaves kept_ alone; mousePassEnded() clears it once the press has been
        // reported.
        buttons_ &= ~bit;
      }
      break;
    }
    default:
      break;
  }
}

void SdlWindow::pump() {
  if (videoState_ <= 0) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void SdlWindow::waitEvents(int milliseconds) {
  // Without video there are no events to wait for, but the caller still gets its pause instead of
  // a busy loop.
  if (videoState_ <= 0) {
    SDL_Delay(static_cast<Uint32>(std::max(milliseconds, 0)));
    return;
  }
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, milliseconds)) return;  // it took the events there were: none
  handle(e);
  pump();
}

// Reading the request clears it, so one closing is answered once.
bool SdlWindow::takeCloseRequest() {
  const bool r = closeRequested_;
  closeRequested_ = false;
  return r;
}

bool SdlWindow::popKey(std::string& key) {
  if (keys_.empty()) return false;
  key = std::move(keys_.front());
  keys_.pop_front();
  return true;
}

void SdlWindow::clearKeys() { keys_.clear(); }

void SdlWindow::setTextInput(bool on) {
  if (videoState_ <= 0) return;
  // The time is taken only as input goes from off to on; calling again with true does not restart
  // the cursor's blinking.
  if (on && !textInput_) textInputSince_ = monotonicSeconds();
  textInput_ = on;
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

MouseState SdlWindow::mouse() {
  // A program that never reads the keys still sees the mouse move on, and a kept press end.
  constexpr double LongestPassSeconds = 0.1;
  const double now = monotonicSeconds();
  if (passRead_ && now - passReadAt_ >= LongestPassSeconds) mousePassEnded();
  if (!passRead_) {
    // The reads of one pass all answer what the first one saw: a program that takes the
    // position from one read and the buttons from the next must not get a press from after a
    // move with the place from before it.
    passRead_ = true;
    passReadAt_ = now;
    // The program sees driver units, in which a picture pixel is two units wide: column 160 reads
    // as 320.
    passMouse_.x = mouseX_ * 2;
    passMouse_.y = mouseY_;
    // Buttons held now, joined with presses already released but not yet reported. After a quick
    // left click buttons_ is 0 and kept_ is 1, so this pass reads 1 and the next one 0.
    passMouse_.buttons = buttons_ | kept_;
    reported_ = kept_;
  }
  return passMouse_;
}

// Ends the set of reads that share one answer. Only the presses that answer contained are
// forgotten; one that came later stays in kept_ for the next pass.
void SdlWindow::mousePassEnded() {
  kept_ &= ~reported_;
  reported_ = 0;
  passRead_ = false;
}

void SdlWindow::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  updateSystemPointer();
}

void SdlWindow::updateSystemPointer() {
  // The arrow is ours, drawn into a graphics picture; the system's pointer would stand on top of
  // it. Over the text screen no arrow is drawn, so the system's shows.
  if (videoState_ > 0)
    SDL_ShowCursor(cursorVisible_ && window_ && !presentedText_ ? SDL_DISABLE : SDL_ENABLE);
}

uint32_t SdlWindow::textFrame() const {
  if (!textInput_) return 0;
  // Counts 70 frames a second from the start of text input. The maximum keeps a negative time from
  // turning into a huge unsigned number.
  return static_cast<uint32_t>(std::max(monotonicSeconds() - textInputSince_, 0.0) * 70);
}

// Compares the present state with what render() and present() last recorded, without drawing
// anything. What is not visible does not count: the mouse position matters only while the arrow is
// drawn, the text cursor only during text input.
bool SdlWindow::changed(const Display& display) const {
  if (dirty_ || display.generation() != presentedGeneration_) return true;
  const bool text = !display.isGraphics();
  if (text != presentedText_) return true;
  if (text) {
    if (textInput_ != presentedTextCursor_) return true;
    // The blink state is compared in steps of 8 frames, about 114 ms, so the text screen is not
    // redrawn for each single frame.
    return textInput_ && (textFrame() / 8 != presentedBlink_ ||
                          display.cursorRow() != presentedTextRow_ ||
                          display.cursorColumn() != presentedTextColumn_);
  }
  if (cursorVisible_ != presentedCursor_) return true;
  return cursorVisible_ && (mouseX_ != presentedCursorX_ || mouseY_ != presentedCursorY_);
}

namespace {

// a + (b - a) * weight / 256 in each of the four bytes.
inline uint32_t blend(uint32_t a, uint32_t b, int weight) {
  if (weight == 0) return a;
  const uint32_t w = static_cast<uint32_t>(weight), v = 256 - w;
  // Two bytes are mixed in one multiplication, each in a lane of 16 bits. The weights add up to
  // 256, so a lane reaches at most 255 * 256 = 65280 and never carries into its neighbour. Bytes
  // 100 and 200 at weight 128 give 150.
  const uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  // The other two bytes were shifted down for the product; its high bytes already stand where they
  // belong, so no shift back is needed.
  const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
  return rb | ag;
}

}  // namespace

// Scales shownPixels_ into the window. The rectangle is in source pixels with x1 and y1 exclusive,
// and is ignored when whole is set. present() must have brought the shown buffers, picture_ and
// both tap tables up to date first.
void SdlWindow::draw(SDL_Surface* surface, bool whole, int x0, int y0, int x1, int y1) {
  // The loops below write 32-bit pixels; a surface of another depth gets its picture by way of
  // staging_, which SDL converts in the blit.
  SDL_Surface* target = surface->format->BytesPerPixel == 4 ? surface : nullptr;
  if (!target) {
    if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return;
    }
    target = staging_;
  }
  // The colours are mapped again only here. That suffices because present() asks for a whole
  // drawing whenever the palette changes.
  if (whole || surfaceFormat_ != target->format->format) {
    surfaceFormat_ = target->format->format;
    surfaceColors_.resize(256);
    for (size_t i = 0; i < 256; ++i)
      surfaceColors_[i] = SDL_MapRGB(target->format, shownPalette_[i].r, shownPalette_[i].g, shownPalette_[i].b);
  }
  const SDL_Rect& r = picture_;
  // The target pixels whose taps reach into the source rectangle.
  auto firstOut = [](const std::vector<ScaleTap>& taps, int s) {
    // A tap can also read the pixel after its first, so a change at source column 5 must include
    // the target pixels whose first is 4.
    return static_cast<int>(std::lower_bound(taps.begin(), taps.end(), s,
                                             [](const ScaleTap& t, int v) { return t.first + 1 < v; }) -
                            taps.begin());
  };
  auto endOut = [](const std::vector<ScaleTap>& taps, int s) {
    // The first target pixel that starts at or beyond the exclusive end, and so reads nothing of
    // the rectangle.
    return static_cast<int>(std::lower_bound(taps.begin(), taps.end(), s,
                                             [](const ScaleTap& t, int v) { return t.first < v; }) -
                            taps.begin());
  };
  const int ox0 = whole ? 0 : firstOut(columns_, x0), ox1 = whole ? r.w : endOut(columns_, x1);
  const int oy0 = whole ? 0 : firstOut(rows_, y0), oy1 = whole ? r.h : endOut(rows_, y1);

  // Clears the bars around the picture too, which the loops below never touch.
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  const uint8_t* src = shownPixels_.data();
  uint8_t* base = static_cast<uint8_t*>(target->pixels);
  rowBuffer_.resize(static_cast<size_t>(std::max(r.w, 1)));
  const uint32_t* colors = surfaceColors_.data();
  int lastRow = -1;
  uint32_t* lastOut = nullptr;
  for (int oy = oy0; oy < oy1; ++oy) {
    const ScaleTap ty = rows_[static_cast<size_t>(oy)];
    uint32_t* out = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(r.y + oy) * target->pitch) + r.x;
    // In an enlarged picture neighbouring target rows often show the same source row unmixed; they
    // are copied from the row already drawn instead of being blended again.
    if (ty.weight == 0 && ty.first == lastRow && lastOut) {
      std::memcpy(out + ox0, lastOut + ox0, static_cast<size_t>(ox1 - ox0) * 4);
      continue;
    }
    const uint8_t* a = src + ty.first * sourceWidth_;
    // The last source row stands in for the one below it, so the pointer stays inside the picture;
    // x2 does the same for columns.
    const uint8_t* b = src + std::min(ty.first + 1, sourceHeight_ - 1) * sourceWidth_;
    for (int ox = ox0; ox < ox1; ++ox) {
      const ScaleTap tx = columns_[static_cast<size_t>(ox)];
      const int x2 = std::min(tx.first + 1, sourceWidth_ - 1);
      uint32_t top = blend(colors[a[tx.first]], colors[a[x2]], tx.weight);
      if (ty.weight) top = blend(top, blend(colors[b[tx.first]], colors[b[x2]], tx.weight), ty.weight);
      out[ox] = top;
    }
    // A row mixed from two source rows is no pattern for the next one, so it is not remembered for
    // copying.
    lastRow = ty.weight == 0 ? ty.first : -1;
    lastOut = ty.weight == 0 ? out : nullptr;
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) {
    SDL_Rect area{r.x + ox0, r.y + oy0, ox1 - ox0, oy1 - oy0};
    if (whole) area = SDL_Rect{0, 0, surface->w, surface->h};
    SDL_BlitSurface(staging_, &area, surface, &area);
  }
  SDL_Rect update{r.x + ox0, r.y + oy0, ox1 - ox0, oy1 - oy0};
  if (whole) update = SDL_Rect{0, 0, surface->w, surface->h};
  if (update.w > 0 && update.h > 0) SDL_UpdateWindowSurfaceRects(window_, &update, 1);
}

// Builds the picture in nextPixels_ and nextPalette_ only, and records the cursor state it drew
// for changed() to compare. The shown buffers stay as they are for present() to find the
// differences.
void SdlWindow::render(const Display& display, bool text) {
  if (text) {
    // The text screen's colour numbers are the 16 standard colours, whatever the palette of the
    // graphics mode before it held.
    for (int i = 0; i < 256; ++i)
      nextPalette_[static_cast<size_t>(i)] = i < 16 ? standardColor(i) : Rgb{0, 0, 0};
    nextPixels_.resize(static_cast<size_t>(TextScreen::Width) * TextScreen::Height);
    TextScreenView view;
    view.cursorShown = textInput_;
    view.frame = textFrame();
    drawTextScreen(display, view, nextPixels_.data(), TextScreen::Width);
    presentedTextCursor_ = textInput_;
    // Taken from the frame just drawn rather than from a new clock reading, and divided as in
    // changed(), so that the record matches the picture.
    presentedBlink_ = view.frame / 8;
    presentedTextRow_ = display.cursorRow();
    presentedTextColumn_ = display.cursorColumn();
    return;
  }
  for (int i = 0; i < 256; ++i) nextPalette_[static_cast<size_t>(i)] = display.shownColor(i);
  // Swapping may have left a buffer of the text screen's size here; the copy below takes its
  // length from this one.
  nextPixels_.resize(static_cast<size_t>(Display::Width) * Display::Height);
  std::memcpy(nextPixels_.data(), display.framebuffer(), nextPixels_.size());
  // The arrow goes into the copy, never into the display's own framebuffer. Moving it therefore
  // shows up as a plain pixel difference at both the old and the new place.
  if (cursorVisible_) drawMouseArrow(nextPixels_.data(), Display::Width, mouseX_, mouseY_);
  presentedCursor_ = cursorVisible_;
  presentedCursorX_ = mouseX_;
  presentedCursorY_ = mouseY_;
}

void SdlWindow::present(const Display& display) {
  if (!window_ || !shown_) return;
  const bool text = !display.isGraphics();
  // Drawing the text screen costs more than comparing a framebuffer: only when it may differ.
  if (text && !changed(display)) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;

  render(display, text);
  presentedGeneration_ = display.generation();
  const int width = text ? TextScreen::Width : Display::Width;
  const int height = text ? TextScreen::Height : Display::Height;
  // sourceWidth_ and sourceHeight_ still describe the picture on show; they take the new size only
  // after the comparison.
  const bool reshaped = width != sourceWidth_ || height != sourceHeight_;
  if (text != presentedText_) {
    presentedText_ = text;
    updateSystemPointer();
  }

  const bool resized = reshaped || surface->w != shownWidth_ || surface->h != shownHeight_;
  const bool recoloured = !std::equal(nextPalette_.begin(), nextPalette_.end(), shownPalette_.begin(),
                                      [](const Rgb& a, const Rgb& b) {
                                        return a.r == b.r && a.g == b.g && a.b == b.b;
                                      });
  // A changed palette alters pixels whose numbers are the same, so comparing numbers would miss
  // them. Without a resize both buffers have equal sizes, which the row comparison below relies
  // on.
  const bool whole = dirty_ || resized || recoloured;
  // The rows and columns that differ from what the window shows.
  int x0 = width, x1 = 0, y0 = height, y1 = 0;
  if (!whole) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* a = nextPixels_.data() + y * width;
      const uint8_t* b = shownPixels_.data() + y * width;
      if (std::memcmp(a, b, static_cast<size_t>(width)) == 0) continue;
      // The row is known to differ, so both scans stop inside it. Differences at columns 10 and 12
      // give l = 10 and h = 13, the end being exclusive.
      int l = 0, h = width;
      while (a[l] == b[l]) ++l;
      while (a[h - 1] == b[h - 1]) --h;
      x0 = std::min(x0, l);
      x1 = std::max(x1, h);
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
    if (y1 == 0) return;  // the very picture the window shows
  }
  // From here the new picture counts as shown and draw() reads it; the old one becomes the buffer
  // the next render() overwrites.
  shownPixels_.swap(nextPixels_);
  shownPalette_.swap(nextPalette_);
  sourceWidth_ = width;
  sourceHeight_ = height;
  // The placement and the taps depend only on the picture's and the surface's sizes, so they are
  // kept between resizes.
  if (resized) {
    picture_ = pictureRect(surface->w, surface->h);
    columns_ = areaScaleTaps(width, picture_.w);
    rows_ = areaScaleTaps(height, picture_.h);
    shownWidth_ = surface->w;
    shownHeight_ = surface->h;
  }
  draw(surface, whole, x0, y0, x1, y1);
  dirty_ = false;
  ++presents_;
  lastPresent_ = monotonicSeconds();
}

}  // namespace pc
