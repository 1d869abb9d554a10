// A built program run on a pseudo-terminal of its own, as a person at a terminal runs it: the
// test types bytes as the terminal sends them and reads what the program shows.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class PseudoTerminalRun {
 public:
  // Starts `program` with `args` in `dir`, standard input, output and error on the terminal
  // (80 x 25), with the given environment settings (an empty value removes the variable).
  PseudoTerminalRun(const std::string& program, const std::vector<std::string>& args,
                    const std::string& dir,
                    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slaveName = ptsname(master_);
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);  // the controlling terminal now
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master_);
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("VEKPC_REPLAY");
    unsetenv("VEKPC_TRACE");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const auto& [name, value] : environment) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  ~PseudoTerminalRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  PseudoTerminalRun(const PseudoTerminalRun&) = delete;
  PseudoTerminalRun& operator=(const PseudoTerminalRun&) = delete;

  bool started() const { return master_ >= 0 && pid_ > 0; }

  // Waits until the program has taken the terminal raw (it reads single keys now), so that what
  // is typed next meets no line editing of the terminal's own.
  bool waitForRaw(int timeoutMs = 5000) {
    return until(timeoutMs, [this] {
      termios t{};
      return tcgetattr(master_, &t) == 0 && !(t.c_lflag & ICANON);
    });
  }

  // Waits until the program has shown `text` (since it started).
  bool waitForText(const std::string& text, int timeoutMs = 5000) {
    return until(timeoutMs, [&] { return shown_.find(text) != std::string::npos; });
  }

  void type(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
      drain(0);
    }
  }

  // Lets `ms` milliseconds pass while the output is read.
  void pause(int ms) {
    until(ms, [] { return false; });
  }

  // Whether the program still runs.
  bool running() {
    drain(0);
    if (pid_ <= 0 || status_ >= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;  // a wait status is never negative
    return false;
  }

  // The exit status once the program ended, -1 when it did not end in time (it is then killed).
  int exitStatus(int timeoutMs = 5000) {
    until(timeoutMs, [this] { return !running(); });
    drain(50);
    if (status_ < 0) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  // Everything the program wrote to the terminal.
  const std::string& shown() const { return shown_; }

 private:
  template <typename Done>
  bool until(int timeoutMs, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      drain(5);
    }
  }

  void drain(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      shown_.append(buf, static_cast<size_t>(n));
      timeoutMs = 0;
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string shown_;
};

}  // namespace testsupport
