// The one text path: the same program's text output, placing, line editing and typed lines through
// the replay host and through the real host, redirected and on a pseudo-terminal, byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFileBytes;
using testsupport::writeFileBytes;

const std::string Probe = std::string(VEK_BIN_DIR) + "/text_probe";

struct ProbeRun {
  std::string out;     // standard output
  std::string screen;  // the probe's text screen at its end, one row a line
  int status = -1;
};

class TextPath : public testing::Test {
 protected:
  // Runs the probe for `lines` typed lines with the given standard input and output; replayScript
  // (when not empty) makes it a replay run.
  // On a terminal the typed chunks go out one after the other with a pause between, as keys a
  // person types (an Esc at a chunk's end then stands alone).
  ProbeRun runProbe(int lines, int in, int out, const std::string& replayScript, int ptyMaster = -1,
                    const std::vector<std::string>& typed = {}) {
    const fs::path errPath = dir_ / "err", scriptPath = dir_ / "script";
    if (!replayScript.empty()) writeFileBytes(scriptPath, replayScript);
    const pid_t pid = fork();
    if (pid == 0) {
      if (ptyMaster >= 0) {
        setsid();
        close(ptyMaster);
        ioctl(in, TIOCSCTTY, 0);
      }
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      if (replayScript.empty()) unsetenv("VEKPC_REPLAY");
      else setenv("VEKPC_REPLAY", scriptPath.c_str(), 1);
      unsetenv("VEKPC_TRACE");
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      const std::string count = std::to_string(lines);
      execl(Probe.c_str(), Probe.c_str(), count.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ProbeRun run;
    std::string shown;
    if (ptyMaster >= 0) {
      // Keys typed before the probe takes the terminal raw would meet the terminal's own editing.
      for (int i = 0; i < 500; ++i) {
        termios t{};
        if (tcgetattr(ptyMaster, &t) == 0 && !(t.c_lflag & ICANON)) break;
        drain(ptyMaster, 10, shown);
      }
      for (size_t i = 0; i < typed.size(); ++i) {
        const auto resume = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (i > 0 && std::chrono::steady_clock::now() < resume) drain(ptyMaster, 10, shown);
        EXPECT_EQ(write(ptyMaster, typed[i].data(), typed[i].size()),
                  static_cast<ssize_t>(typed[i].size()));
      }
      while (waitpid(pid, &run.status, WNOHANG) == 0) drain(ptyMaster, 10, shown);
      run.out = shown;
    } else {
      waitpid(pid, &run.status, 0);
    }
    run.screen = readFileBytes(errPath);
    return run;
  }

  static void drain(int fd, int timeoutMs, std::string& into) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, static_cast<size_t>(n));
  }

  ProbeRun replay(int lines, const std::string& script) {
    const int in = open("/dev/null", O_RDONLY);
    const fs::path outPath = dir_ / "replay.out";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProbeRun run = runProbe(lines, in, out, script);
    close(in);
    close(out);
    run.out = readFileBytes(outPath);
    return run;
  }

  ProbeRun redirected(int lines, const std::string& typed) {
    const fs::path inPath = dir_ / "typed", outPath = dir_ / "real.out";
    writeFileBytes(inPath, typed);
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProbeRun run = runProbe(lines, in, out, "");
    close(in);
    close(out);
    run.out = readFileBytes(outPath);
    return run;
  }

  ProbeRun onTerminal(int lines, const std::vector<std::string>& typed) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ProbeRun run = runProbe(lines, slave, slave, "", master, typed);
    close(slave);
    close(master);
    return run;
  }

  testsupport::ScratchDirectory scratch_{"text_path"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(TextPath, OutputAndTypedLinesAreTheSameBytesUnderReplayAndRedirected) {
  const ProbeRun r = replay(2, "line Hello world\nline Ren\xc3\xa9\n");
  const ProbeRun real = redirected(2, "Hello world\nRen\xc3\xa9\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(real.status, 0);
  // Placed text is padded to its column; control codes show as the code page's pictures.
  EXPECT_EQ(r.out,
            "Hello\n         X         Y\n    \xe2\x98\xba\xe2\x86\x90\xe2\x95\x94\xe2\x95\x90\n"
            "? Hello world\n[Hello world]\n? Ren\xc3\xa9\n[Ren\xc3\xa9]\n");
  EXPECT_EQ(real.out, r.out);
  EXPECT_EQ(real.screen, r.screen);
}

TEST_F(TextPath, LineEditingIsTheSameUnderReplayAndOnATerminal) {
  // Backspace takes back a character, Esc the whole line; TAB and other bytes below 32 are no
  // part of a typed answer, nor is an Alt key (ESC and the key at once) on the terminal.
  const ProbeRun r = replay(4,
                       "type abc\nkey backspace\nline d\n"
                       "type abc\nkey esc\nline x\n"
                       "type a\nkey tab\nline b\n"
                       "line a\x01" "b\n");
  const ProbeRun pty = onTerminal(4, {"abc\x7f" "d\r" "abc\x1b", "\x1byx\r" "a\tb\r" "a\x01" "b\r"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pty.status, 0);
  EXPECT_NE(r.out.find("? abd\n[abd]\n? x\n[x]\n? ab\n[ab]\n? ab\n[ab]\n"), std::string::npos) << r.out;
  EXPECT_EQ(pty.screen, r.screen);
  EXPECT_NE(pty.screen.find("? abd\n[abd]\n? x\n[x]\n? ab\n[ab]\n? ab\n[ab]\n"), std::string::npos)
      << pty.screen;
}

TEST_F(TextPath, APipedLineKeepsItsControlBytes) {
  const ProbeRun real = redirected(1, "a\tb\x1b" "c\n");
  EXPECT_EQ(real.status, 0);
  EXPECT_NE(real.screen.find("[a\tb\x1b" "c]"), std::string::npos) << real.screen;
}

}  // namespace
