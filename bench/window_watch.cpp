// The benchmark's eye on the X server (bench/programs.sh uses it): it sees when a window's
// picture changes (the DAMAGE extension) and presses keys as a user would (XTEST).
//
//   window_watch launch TITLE CMD [ARGS...]  starts CMD, waits for its window TITLE to show its
//                                            first picture, prints "pid PID first_picture_ms MS"
//                                            and leaves CMD running
//   window_watch keys TITLE KEY1 KEY2 N      presses KEY1, KEY2, KEY1, ... N times (keysym names),
//                                            each when the picture has been still for 200 ms, and
//                                            prints the key-to-changed-picture times in ms
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Window findWindow(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = findWindow(d, children[i], title);
  if (children) XFree(children);
  return found;
}

// Waits up to `seconds` for a damage event on the watched window; true when one came.
bool waitDamage(Display* d, int damageEvent, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == damageEvent + XDamageNotify) {
        XDamageSubtract(d, reinterpret_cast<XDamageNotifyEvent*>(&e)->damage, None, None);
        return true;
      }
    }
    usleep(200);
  }
  return false;
}

// Takes every damage event waiting, until the picture has been still for `quiet` seconds.
void settle(Display* d, int damageEvent, double quiet, double longest) {
  const double end = now() + longest;
  while (now() < end && waitDamage(d, damageEvent, quiet)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_watch launch TITLE CMD... | keys TITLE KEY1 KEY2 N\n");
    return 2;
  }
  const std::string mode = argv[1], title = argv[2];
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(d, &damageEvent, &damageError)) return 2;

  if (mode == "launch" && argc >= 4) {
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
      // Our output is the caller's answer; the program's must not hold its pipe open.
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDOUT_FILENO);
      execvp(argv[3], argv + 3);
      _exit(127);
    }
    Window w = 0;
    while (!(w = findWindow(d, DefaultRootWindow(d), title)) && now() - start < 20) usleep(500);
    if (!w) return 1;
    XDamageCreate(d, w, XDamageReportNonEmpty);
    XSync(d, False);
    // Mapped and drawn may be one moment: a window found already drawn counts from then.
    waitDamage(d, damageEvent, 0.5);
    std::printf("pid %d first_picture_ms %.1f\n", static_cast<int>(pid), (now() - start) * 1000);
    return 0;
  }
  if (mode == "keys" && argc == 6) {
    const Window w = findWindow(d, DefaultRootWindow(d), title);
    if (!w) return 1;
    XDamageCreate(d, w, XDamageReportNonEmpty);
    const KeyCode keys[2] = {XKeysymToKeycode(d, XStringToKeysym(argv[3])),
                             XKeysymToKeycode(d, XStringToKeysym(argv[4]))};
    const int n = std::atoi(argv[5]);
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
      settle(d, damageEvent, 0.2, 2);
      const double t = now();
      XTestFakeKeyEvent(d, keys[i % 2], True, 0);
      XTestFakeKeyEvent(d, keys[i % 2], False, 0);
      XFlush(d);
      if (waitDamage(d, damageEvent, 1)) ms.push_back((now() - t) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return 1;
    std::printf("presses %d changed %zu median_ms %.1f max_ms %.1f\n", n, ms.size(), ms[ms.size() / 2],
                ms.back());
    return 0;
  }
  return 2;
}
