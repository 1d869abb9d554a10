// The files registered for removal go when a signal ends the program, and stay otherwise.
#include "pc/exit_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;

namespace {

class ExitCleanup : public testsupport::ScratchDirectoryTest {};

// A child that registers `kept` for as long as it lives and `done` only for a moment, then waits
// for its signal; answers the child's wait status.
int signalledChild(int sig) {
  const pid_t child = ::fork();
  if (child == 0) {
    // As a program started from a shell has it, whatever the test runner was started with.
    ::signal(sig, SIG_DFL);
    pc::installExitCleanup();
    { std::ofstream("kept.tmp") << "x"; }
    { std::ofstream("done.tmp") << "x"; }
    pc::RemovedBySignal kept("kept.tmp");
    { pc::RemovedBySignal done("done.tmp"); }
    { std::ofstream("ready") << "1"; }
    for (;;) ::pause();
  }
  for (int i = 0; i < 400 && !fs::exists("ready"); ++i) ::usleep(5000);
  ::kill(child, sig);
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST_F(ExitCleanup, AnEndingSignalRemovesWhatIsRegisteredAndEndsByTheSignal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const int status = signalledChild(sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_FALSE(fs::exists("kept.tmp"));
    EXPECT_TRUE(fs::exists("done.tmp"));  // no longer registered when the signal came
    fs::remove("done.tmp");
    fs::remove("ready");
  }
}

}  // namespace
