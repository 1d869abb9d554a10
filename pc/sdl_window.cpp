#include "pc/sdl_window.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "pc/keys.h"
#include "pc/monotonic.h"

namespace pc {

namespace {

// The characters of the US layout's keys with Shift held.
char shifted(char c) {
  static constexpr std::string_view plain = "`1234567890-=[]\\;',./";
  static constexpr std::string_view shift = "~!@#$%^&*()_+{}|:\"<>?";
  const size_t i = plain.find(c);
  return i == std::string_view::npos ? c : shift[i];
}

constexpr uint16_t arrowScreenMask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                          0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x00FF,
                                          0x30FF, 0xF87F, 0xF87F, 0xFCFF};
constexpr uint16_t arrowCursorMask[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                          0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                          0x0600, 0x0300, 0x0300, 0x0000};

// One UTF-8 character of typed text as the PC's character, or -1 when the code page lacks it.
int typedCharacter(std::string_view utf8Char) {
  const std::string cp = utf8ToCp437(utf8Char);
  if (cp.size() != 1) return -1;
  const unsigned char c = static_cast<unsigned char>(cp[0]);
  if (c == '?' && utf8Char != "?") return -1;
  if (c < 32 || c == 127) return -1;
  return c;
}

}  // namespace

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
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return extendedKey(scan::F1 + static_cast<int>(sym - SDLK_F1));
  if ((sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD) {
    // Keypad digits with Num Lock, the cursor keys printed on them without.
    static constexpr char digits[] = "1234567890.";
    static constexpr int cursor[] = {scan::End,  scan::Down, scan::PageDown, scan::Left,
                                     0,          scan::Right, scan::Home,   scan::Up,
                                     scan::PageUp, scan::Insert, scan::Delete};
    const int i = sym == SDLK_KP_PERIOD ? 10 : static_cast<int>(sym - SDLK_KP_1);
    if (numLock) return textInput ? "" : std::string(1, digits[i]);
    return cursor[i] ? extendedKey(cursor[i]) : "";
  }
  if (sym >= 'a' && sym <= 'z') {
    if (ctrl) return std::string(1, static_cast<char>(sym - 'a' + 1));
    if (textInput) return "";
    const char c = static_cast<char>(sym);
    return std::string(1, shift != caps ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (sym >= 32 && sym < 127) {
    if (ctrl || textInput) return "";
    const char c = static_cast<char>(sym);
    return std::string(1, shift ? shifted(c) : c);
  }
  return "";
}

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

SdlWindow::~SdlWindow() {
  close();
  if (videoState_ > 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::videoAvailable() {
  if (videoState_ != 0) return videoState_ > 0;
  // The terminal's signal handlers restore the terminal; SDL must not take the signals over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // With neither an X nor a Wayland display only the console's own can show a window; trying the
  // others would only print their complaints.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  videoState_ = -1;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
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
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  int scale = 3;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    const int fit = std::min(desktop.w * 9 / 10 / LogicalWidth, desktop.h * 9 / 10 / LogicalHeight);
    scale = std::clamp(fit, 1, 3);
  }
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             LogicalWidth * scale, LogicalHeight * scale,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, LogicalWidth, LogicalHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 Display::Width, Display::Height);
  }
  indexed_ = SDL_CreateRGBSurfaceWithFormat(0, Display::Width, Display::Height, 8,
                                            SDL_PIXELFORMAT_INDEX8);
  argb_ = SDL_CreateRGBSurfaceWithFormat(0, Display::Width, Display::Height, 32,
                                         SDL_PIXELFORMAT_ARGB8888);
  if (!window_ || !renderer_ || !texture_ || !indexed_ || !argb_) {
    close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, LogicalWidth, LogicalHeight);
  palette_.assign(256, SDL_Color{0, 0, 0, 255});
  SDL_SetPaletteColors(indexed_->format->palette, palette_.data(), 0, 256);
  dirty_ = true;
  return true;
}

void SdlWindow::show() {
  if (!window_ || shown_) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_ShowCursor(cursorVisible_ ? SDL_DISABLE : SDL_ENABLE);
  shown_ = true;
  dirty_ = true;
}

void SdlWindow::hide() {
  if (!window_ || !shown_) return;
  SDL_HideWindow(window_);
  shown_ = false;
}

void SdlWindow::close() {
  if (argb_) SDL_FreeSurface(argb_);
  if (indexed_) SDL_FreeSurface(indexed_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  argb_ = indexed_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  shown_ = false;
  keys_.clear();
  buttons_ = pressedSinceRead_ = 0;
  if (textInput_) setTextInput(false);
  if (videoState_ > 0) SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindow::queueKey(std::string key) {
  if (key.empty() || keys_.size() >= KeyBufferSize) return;
  keys_.push_back(std::move(key));
}

void SdlWindow::updateMouse(int logicalX, int logicalY) {
  // Positions arrive in logical units (320 x 240); the letterbox bars count as the nearest edge.
  mouseX_ = std::clamp(logicalX, 0, LogicalWidth - 1);
  mouseY_ = std::clamp(logicalY, 0, LogicalHeight - 1) * Display::Height / LogicalHeight;
}

void SdlWindow::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
      else dirty_ = true;  // exposed, resized, shown, restored: draw it again
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
        if (!e.key.repeat && window_) {
          const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                            SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          dirty_ = true;
        }
        break;
      }
      queueKey(dosKeyFromSdl(k.sym, k.mod, textInput_));
      break;
    }
    case SDL_TEXTINPUT: {
      if (!textInput_) break;
      const std::string_view text(e.text.text);
      for (size_t i = 0; i < text.size();) {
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
        pressedSinceRead_ |= bit;
      } else {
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
  if (videoState_ <= 0) {
    SDL_Delay(static_cast<Uint32>(std::max(milliseconds, 0)));
    return;
  }
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, milliseconds)) handle(e);
  pump();
}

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
  textInput_ = on;
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

MouseState SdlWindow::mouse() {
  MouseState m;
  m.x = mouseX_ * 2;
  m.y = mouseY_;
  m.buttons = buttons_ | pressedSinceRead_;
  pressedSinceRead_ = 0;
  return m;
}

void SdlWindow::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  // The arrow is ours, drawn into the picture; the system's pointer would stand on top of it.
  if (videoState_ > 0) SDL_ShowCursor(visible && window_ ? SDL_DISABLE : SDL_ENABLE);
}

bool SdlWindow::changed(const Display& display) const {
  if (dirty_ || display.generation() != presentedGeneration_) return true;
  if (cursorVisible_ != presentedCursor_) return true;
  return cursorVisible_ && (mouseX_ != presentedCursorX_ || mouseY_ != presentedCursorY_);
}

void SdlWindow::present(const Display& display) {
  if (!window_ || !shown_) return;
  bool paletteChanged = false;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = display.shownColor(i);
    SDL_Color& p = palette_[static_cast<size_t>(i)];
    if (p.r != c.r || p.g != c.g || p.b != c.b) {
      p = SDL_Color{c.r, c.g, c.b, 255};
      paletteChanged = true;
    }
  }
  if (paletteChanged) SDL_SetPaletteColors(indexed_->format->palette, palette_.data(), 0, 256);

  uint8_t* pixels = static_cast<uint8_t*>(indexed_->pixels);
  const uint8_t* frame = display.framebuffer();
  for (int y = 0; y < Display::Height; ++y)
    std::memcpy(pixels + y * indexed_->pitch, frame + y * Display::Width, Display::Width);
  if (cursorVisible_) drawMouseArrow(pixels, indexed_->pitch, mouseX_, mouseY_);

  SDL_BlitSurface(indexed_, nullptr, argb_, nullptr);
  SDL_UpdateTexture(texture_, nullptr, argb_->pixels, argb_->pitch);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect picture{0, 0, LogicalWidth, LogicalHeight};
  SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
  SDL_RenderPresent(renderer_);

  dirty_ = false;
  presentedGeneration_ = display.generation();
  presentedCursor_ = cursorVisible_;
  presentedCursorX_ = mouseX_;
  presentedCursorY_ = mouseY_;
  lastPresent_ = monotonicSeconds();
}

}  // namespace pc
