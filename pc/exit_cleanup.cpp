#include "pc/exit_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace pc {

namespace {

// Signal handlers see no object, so the registry is one fixed table that they can walk with
// async-signal-safe calls only. A file is written by one routine at a time: a few slots suffice.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
Slot slots[8];

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void onEndingSignal(int sig) {
  removeRegisteredFiles();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the program ends by the signal
}

}  // namespace

void removeRegisteredFiles() {
  for (Slot& s : slots)
    if (s.used) ::unlink(s.path);
}

void installExitCleanup() {
  signal(SIGXFSZ, SIG_IGN);
  for (int sig : endingSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // Ignored from the start (nohup) stays ignored; a handler already there (the terminal's)
    // deletes the files itself.
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = onEndingSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

RemovedBySignal::RemovedBySignal(const std::string& path) : slot_(-1) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return;
    absolute = std::string(cwd) + "/" + path;
  }
  if (absolute.size() >= PATH_MAX) return;
  for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, absolute.c_str(), absolute.size() + 1);
    // The path is complete before a handler may look at it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[i].used = 1;
    slot_ = i;
    return;
  }
}

RemovedBySignal::~RemovedBySignal() {
  if (slot_ >= 0) slots[slot_].used = 0;
}

}  // namespace pc
