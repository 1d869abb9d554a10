// A small program on the real host for the window test: it enters the 256-colour mode, draws a
// known picture with a line of text, shows the mouse cursor and then reports on standard output
// every key and every mouse click it gets, until it reads 'q'. 'l' reads a typed line.
//
//   window_probe [EXPECTED.ppm]   writes the picture as the framebuffer holds it (for comparing
//                                 with a screenshot) once it is drawn, then prints "ready"; again
//                                 after each typed line"
//   window_probe --close WINDOW   asks the X window WINDOW (an id) to close, as a window
//                                 manager's close button does
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Colour bands, a 256-colour ramp, single-pixel detail and a line of text: every kind of pixel
// the scaling could get wrong.
void drawPicture(pc::Display& d) {
  for (int x = 0; x < pc::Display::Width; ++x)
    for (int y = 0; y < 60; ++y) d.pset(x, y, x / 20);
  for (int x = 0; x < 256; ++x) d.line(x + 32, 60, x + 32, 79, x);
  for (int y = 100; y < 140; ++y)
    for (int x = 8; x < 72; ++x) d.pset(x, y, (x + y) % 2 ? 15 : 1);
  for (int y = 100; y < 140; y += 3) d.line(80, y, 150, y, 12);
  for (int x = 160; x < 230; x += 2) d.line(x, 100, x, 139, 10);
  d.box(240, 95, 310, 145, 14);
  d.circle(275, 120, 20, 13);
  d.paint(275, 120, 5, 13);
  d.pset(0, 199, 15);
  d.pset(319, 199, 15);
  d.locate(20, 2);
  d.setColor(14, 0);
  d.print("Window probe \x01\xdb\xb1 keys+clicks");
}

bool writePpm(const pc::Display& d, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << pc::Display::Width << " " << pc::Display::Height << "\n255\n";
  const uint8_t* frame = d.framebuffer();
  for (int i = 0; i < pc::Display::Width * pc::Display::Height; ++i) {
    const pc::Rgb c = d.shownColor(frame[i]);
    out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
  }
  return static_cast<bool>(out);
}

std::string keyText(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0')
    return "0 " + std::to_string(static_cast<unsigned char>(key[1]));
  return std::to_string(static_cast<unsigned char>(key[0]));
}

void probe(pc::Machine& m, const std::vector<std::string>& args) {
  m.setMode(pc::VideoMode::Vga256);
  drawPicture(m.display());
  m.mouseReset();
  m.mouseShow();
  m.present();
  if (!args.empty() && !writePpm(m.display(), args[0])) say("cannot write " + args[0]);
  say("ready");
  int buttons = 0;
  for (;;) {
    const std::string key = m.inkey();
    if (!key.empty()) {
      say("key " + keyText(key));
      if (key == "q") return;
      if (key == "l") {
        m.display().locate(22, 2);
        const std::string line = m.readLine(false);
        // The echoed line is part of the picture now.
        if (!args.empty() && !writePpm(m.display(), args[0])) say("cannot write " + args[0]);
        say("line " + line);
      }
    }
    const pc::MouseState mouse = m.mouseRead();
    const int pressed = mouse.buttons & ~buttons;
    if (pressed)
      say("click " + std::to_string(mouse.x) + " " + std::to_string(mouse.y) + " " +
          std::to_string(pressed));
    buttons = mouse.buttons;
  }
}

// WM_DELETE_WINDOW sent the way a window manager sends it, through the X library SDL itself
// loads at run time.
int closeWindow(unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return 2;
  using OpenDisplay = void* (*)(const char*);
  using InternAtom = unsigned long (*)(void*, const char*, int);
  using SendEvent = int (*)(void*, unsigned long, int, long, void*);
  using Flush = int (*)(void*);
  using CloseDisplay = int (*)(void*);
  auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
  auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
  auto sendEvent = reinterpret_cast<SendEvent>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
  if (!openDisplay || !internAtom || !sendEvent || !flush || !closeDisplay) return 2;
  void* display = openDisplay(nullptr);
  if (!display) return 2;
  // XClientMessageEvent inside the XEvent union (24 longs).
  struct ClientMessage {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
  };
  union {
    ClientMessage message;
    long pad[24];
  } event;
  std::memset(&event, 0, sizeof event);
  event.message.type = 33;  // ClientMessage
  event.message.display = display;
  event.message.window = window;
  event.message.messageType = internAtom(display, "WM_PROTOCOLS", 0);
  event.message.format = 32;
  event.message.data[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", 0));
  const int sent = sendEvent(display, window, 0, 0, &event);
  flush(display);
  closeDisplay(display);
  return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--close") == 0)
    return closeWindow(std::strtoul(argv[2], nullptr, 0));
  const pc::ProgramInfo info{"window_probe", "WPROBE", "line No line number in "};
  const int status = pc::runProgram(argc, argv, info, probe);
  say("end " + std::to_string(status));
  return status;
}
