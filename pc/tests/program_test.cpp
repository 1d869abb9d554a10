/*
 * Checks how a program leaves the Machine: its exit status, the failure message it prints, the
 * trace, and the video mode it leaves behind. The first tests run a main function inside the test
 * process through runOn, on a new replay machine for each run, and read back the text and trace
 * that the run left. The later ones start probe programs as separate processes, with redirected
 * files or pipes for the case without a terminal and tmux for the case with one. There the order
 * matters: wait until the expected text is on the screen, send a key, and read the status file
 * last.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/failure.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/replay_host.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;

// POSIX leaves this declaration to the program. runRedirected passes on a filtered copy, while
// Tmux::run passes it whole, so the tmux tests change the environment itself with unsetenv.
extern char** environ;

namespace {

using testsupport::hasShape;

// The third field lands in the message between "in " and "module". The module names have eight,
// seven and six letters, because the message pads them to eight: CELLGRAB is followed by one
// space, LOREPAD by two, PEEKER by three.
const pc::ProgramInfo CellGrab{"cellgrab", "CELLGRAB", "line No line number in "};
const pc::ProgramInfo LorePad{"lorepad", "LOREPAD", "line 0 of "};
const pc::ProgramInfo Peeker{"peeker", "PEEKER", "line No line number in "};

// A test may call runOn several times; the scratch directory and the streams are shared by those
// runs, the machine is not.
class ProgramEndTest : public ::testing::Test {
 protected:
  // Runs main on a fresh replay machine; answers the exit status and keeps the text and trace.
  int runOn(const pc::ProgramInfo& info,
            const std::function<void(pc::Machine&, const std::vector<std::string>&)>& main) {
    // Text and trace of the run before must go first, or a loop over cases would compare the sum
    // of its runs.
    out_.str("");
    fs::remove(root_ / "trace.txt");
    pc::ReplayOptions options;
    options.programName = info.name;
    options.snapDir = root_.string();
    options.tracePath = (root_ / "trace.txt").string();
    options.textOut = &out_;
    options.errorOut = &errors_;
    pc::Machine machine(pc::makeReplayHost(options), info.name);
    const int status = pc::runProgramOn(machine, info, {}, main);
    // Read after runProgramOn has ended the program but while the machine still exists, so it is
    // the mode the user would be left with.
    finalMode_ = machine.display().mode();
    return status;
  }
  std::vector<std::string> lines() const { return testsupport::splitLines(out_.str()); }
  std::string trace() const { return testsupport::readFileBytes(root_ / "trace.txt"); }

  // Declared before root_, which is initialised from it; members are built in the order of
  // declaration.
  testsupport::ScratchDirectory scratch_{"prog"};
  const fs::path root_ = scratch_.path();
  std::ostringstream out_, errors_;
  pc::VideoMode finalMode_ = pc::VideoMode::TextAsFound;
};

// Appended to the expected message as the shape of the address. The digits themselves are not
// fixed here; that they repeat from run to run has a test of its own.
const char* const Location = "%%%%:%%%%";

// The rest of the line of text that begins with prefix, or "" when no line does.
std::string lineFrom(const std::string& text, const std::string& prefix) {
  // A match counts at the very start of the text or right after a line break; others are passed
  // over by searching again one character on. In "\nFile not found" the prefix "File" is accepted
  // at 1, since the character at 0 is a break.
  size_t at = text.find(prefix);
  while (at != std::string::npos && at != 0 && text[at - 1] != '\n') at = text.find(prefix, at + 1);
  if (at == std::string::npos) return "";
  // Without a closing line break find gives npos, and npos - at is still larger than what is left,
  // so substr takes the text to its end.
  return text.substr(at, text.find('\n', at) - at);
}

TEST_F(ProgramEndTest, StandardFailureMessageWhenRedirected) {
  // 53, 61 and 76 have texts of their own; 200 has none and falls back to "Unprintable error".
  const struct {
    int number;
    const pc::ProgramInfo& info;
    std::string message;
  } cases[] = {
      {53, CellGrab, "File not found in line No line number in module CELLGRAB at address "},
      {61, LorePad, "Disk full in line 0 of module LOREPAD  at address "},
      {76, Peeker, "Path not found in line No line number in module PEEKER   at address "},
      {200, CellGrab, "Unprintable error in line No line number in module CELLGRAB at address "},
  };
  for (const auto& c : cases) {
    const int status = runOn(c.info, [&](pc::Machine& m, const std::vector<std::string>&) {
      // Text printed before the failure shows that the message starts after a blank line and
      // leaves earlier output alone.
      m.display().printLine("before");
      pc::fail(c.number);
    });
    EXPECT_EQ(status, 1) << c.number;
    const std::vector<std::string> l = lines();
    // An assertion, as the lines below index up to l[2].
    ASSERT_EQ(l.size(), 3u) << out_.str();
    EXPECT_EQ(l[0], "before");
    EXPECT_EQ(l[1], "");
    EXPECT_TRUE(hasShape(l[2], c.message + Location)) << l[2];
    // With redirected output there is nobody to press a key, so the prompt must be missing.
    EXPECT_EQ(out_.str().find("Hit any key"), std::string::npos);
    EXPECT_EQ(trace(), "exit 1\n");
  }
}

TEST_F(ProgramEndTest, TheSameFailureShowsTheSameAddress) {
  // Both runs build a machine of their own, so an address taken from anything that differs between
  // runs would show up here.
  auto failWith53 = [](pc::Machine&, const std::vector<std::string>&) { pc::fail(53); };
  runOn(CellGrab, failWith53);
  const std::string first = lines().back();
  runOn(CellGrab, failWith53);
  EXPECT_EQ(lines().back(), first);
}

TEST_F(ProgramEndTest, ExitStatusOfEachWayOut) {
  // A failure gives status 1 whatever its number, here 62. The last case has no script at all, so
  // asking for a line runs off its end at once and gives 124.
  const struct {
    const char* what;
    std::function<void(pc::Machine&, const std::vector<std::string>&)> main;
    int status;
  } cases[] = {
      {"return", [](pc::Machine&, const std::vector<std::string>&) {}, 0},
      {"end 0", [](pc::Machine&, const std::vector<std::string>&) { pc::endProgram(0); }, 0},
      {"end 3", [](pc::Machine&, const std::vector<std::string>&) { pc::endProgram(3); }, 3},
      {"failure", [](pc::Machine&, const std::vector<std::string>&) { pc::fail(62); }, 1},
      {"script ended", [](pc::Machine& m, const std::vector<std::string>&) { m.readLine(false); }, 124},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runOn(CellGrab, c.main), c.status) << c.what;
    EXPECT_EQ(trace(), "exit " + std::to_string(c.status) + "\n") << c.what;
  }
}

TEST_F(ProgramEndTest, AFailureInAGraphicsModeAlsoReachesStandardErrorAndTheTextModeReturns) {
  // The message is looked for on the process's own standard error, not in errors_. One capture can
  // be open at a time, so it is fetched before the next begins.
  testing::internal::CaptureStderr();
  const int status = runOn(CellGrab, [](pc::Machine& m, const std::vector<std::string>&) {
    m.setMode(pc::VideoMode::Vga256);
    m.display().print("picture");
    pc::fail(5);
  });
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(hasShape(
      errors, std::string("Illegal function call in line No line number in module CELLGRAB at address ") +
                  Location + "\n"))
      << errors;
  EXPECT_EQ(finalMode_, pc::VideoMode::TextAsFound);
  // The text mode comes back before the exit is recorded, so the trace has "mode text" ahead of
  // "exit 1".
  EXPECT_EQ(trace(), "mode vga\nmode text\nexit 1\n");

  // A program that ends well in a graphics mode is put back too, and writes nothing to stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(runOn(Peeker, [](pc::Machine& m, const std::vector<std::string>&) { m.setMode(pc::VideoMode::Ega16); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(finalMode_, pc::VideoMode::TextAsFound);
}

// ---- the whole program on the real host ----

struct Spawned {
  // Stays -1 when the program could not be started, and is -1 too when a signal ended it.
  int status = -1;
  std::string out;
};

// Runs a program with standard input from /dev/null and standard output to a file.
Spawned runRedirected(const fs::path& dir, const std::vector<std::string>& args) {
  // A file rather than a pipe: the child can write any amount while the parent merely waits.
  // O_TRUNC clears it for a second run in the same directory.
  const std::string outPath = (dir / "stdout.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> env;
  // VEKPC_ variables could put the child on the replay host, and DISPLAY would offer it a window
  // system; neither may leak in from whoever runs the tests.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("VEKPC_", 0) != 0 && std::string(*e).rfind("DISPLAY=", 0) != 0)
      env.emplace_back(*e);
  // Both arrays hold pointers into the strings of env and a, so those must be complete before and
  // unchanged until the spawn. A null pointer ends each array.
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Spawned result;
  // posix_spawn answers 0 or an error number and does not search PATH, so argv[0] has to be a path
  // to the program.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Opened after waitpid, when the child has written everything it will.
  std::ifstream in(outPath);
  result.out.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

TEST_F(ProgramEndTest, RedirectedProgramShowsTheMessageAndDoesNotWait) {
  const std::string probe = std::string(VEK_BIN_DIR) + "/failure_probe";
  Spawned failed = runRedirected(root_, {probe, "53"});
  EXPECT_EQ(failed.status, 1);
  const std::string message = "File not found in line No line number in module HUBMENU  at address ";
  EXPECT_TRUE(hasShape(lineFrom(failed.out, message), message + Location)) << failed.out;
  // The line break, the message line, the line break, and nothing waits for a key.
  EXPECT_EQ(failed.out, "\n" + lineFrom(failed.out, message) + "\n");

  // Without a failure number the probe ends normally.
  EXPECT_EQ(runRedirected(root_, {probe}).status, 0);
}

// tmux, driven without a shell: a terminal of 80 x 25 for the probe.
class Tmux {
 public:
  // The socket name gives the object a tmux server of its own. The tests put the process id in it,
  // so that test processes running side by side do not share one.
  explicit Tmux(std::string socket) : socket_(std::move(socket)) {}
  // Ends the server and the probe in it even when an ASSERT leaves the test early.
  ~Tmux() { run({"kill-server"}); }

  std::string run(const std::vector<std::string>& args) {
    // "-f /dev/null" keeps the user's own tmux settings out of the test.
    std::vector<std::string> full{"/usr/bin/tmux", "-L", socket_, "-f", "/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    int fds[2];
    // Close-on-exec leaves the child with just the copy that dup2 makes as its standard output.
    // Any other open write end would keep the read loop below from reaching its end.
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The first command starts the server, which must not hold the pipe open for ever.
    if (args.front() == "new-session")
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    for (auto& s : full) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end has to be closed before reading, or read would wait for ever
    // after the child is done.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    // The output is drained before the wait; a client with more to say than the pipe holds would
    // otherwise block, and so would this.
    if (started) waitpid(pid, nullptr, 0);
    return out;
  }

  // Polls until the answer of a query contains text (up to about ten seconds).
  bool waitFor(const std::vector<std::string>& query, const std::string& text) {
    // 200 tries with 50 ms between them. A timeout answers false, and callers then show the screen
    // as it stood.
    for (int i = 0; i < 200; ++i) {
      if (run(query).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST_F(ProgramEndTest, OnATerminalTheMessageWaitsForOneKey) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
  // The probe inherits this environment through tmux and must run on the real terminal.
  unsetenv("VEKPC_REPLAY");
  Tmux tmux("vek_prog_" + std::to_string(getpid()));
  const std::string probe = std::string(VEK_BIN_DIR) + "/failure_probe";
  const std::string statusFile = (root_ / "status.txt").string();
  tmux.run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", root_.string(), probe,
            "--status", statusFile, "70"});
  // Keeps the pane after the probe ends, so that its screen and pane_dead can still be read. The
  // probe is waiting for its key while this is set.
  tmux.run({"set-option", "-t", "t", "remain-on-exit", "on"});
  const std::vector<std::string> screen{"capture-pane", "-p", "-t", "t"};
  ASSERT_TRUE(tmux.waitFor(screen, "Hit any key to return to system")) << tmux.run(screen);
  const std::string shown = tmux.run(screen);
  const std::string message = "Permission denied in line No line number in module HUBMENU  at address ";
  EXPECT_TRUE(hasShape(lineFrom(shown, message), message + Location)) << shown;
  EXPECT_NE(shown.find("\n\nHit any key to return to system"), std::string::npos) << shown;
  // Still waiting a moment later: nothing ends it but a key.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // tmux answers "0" while the pane's program runs and "1" once it has ended.
  const std::vector<std::string> dead{"display-message", "-p", "-t", "t", "#{pane_dead}"};
  EXPECT_EQ(tmux.run(dead), "0\n");
  EXPECT_FALSE(fs::exists(statusFile));
  tmux.run({"send-keys", "-t", "t", "x"});
  // The status file is read after the pane is dead, when the probe can no longer be writing it.
  EXPECT_TRUE(tmux.waitFor(dead, "1")) << tmux.run(dead);
  std::ifstream status(statusFile);
  std::string written;
  std::getline(status, written);
  EXPECT_EQ(written, "1");
  // The key was read without echo.
  EXPECT_EQ(tmux.run(screen).find("system x"), std::string::npos);
}

TEST_F(ProgramEndTest, AChildGetsTheTerminalAndGivesItBack) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
  unsetenv("VEKPC_REPLAY");
  Tmux tmux("vek_child_" + std::to_string(getpid()));
  const std::string probe = std::string(VEK_BIN_DIR) + "/command_probe";
  const std::string statusFile = (root_ / "status.txt").string();
  // The child waits for a raw key of its own: its failure message's "Hit any key".
  tmux.run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", root_.string(), probe,
            "--status", statusFile, "FAILURE_PROBE 53"});
  tmux.run({"set-option", "-t", "t", "remain-on-exit", "on"});
  const std::vector<std::string> screen{"capture-pane", "-p", "-t", "t"};
  ASSERT_TRUE(tmux.waitFor(screen, "Hit any key to return to system")) << tmux.run(screen);
  // "back" is what the parent prints once its command has returned, so it must be missing while
  // the child waits.
  EXPECT_EQ(tmux.run(screen).find("back"), std::string::npos);
  // Past the message's pause, which discards the keys typed before it ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // "a" ends the child's wait and "b" goes to the parent. Sending "b" after "back" is seen keeps
  // the two apart; "key a" on the screen would mean the child's key reached the parent.
  tmux.run({"send-keys", "-t", "t", "a"});
  ASSERT_TRUE(tmux.waitFor(screen, "back")) << tmux.run(screen);
  tmux.run({"send-keys", "-t", "t", "b"});
  ASSERT_TRUE(tmux.waitFor(screen, "key b")) << tmux.run(screen);
  EXPECT_EQ(tmux.run(screen).find("key a"), std::string::npos);
  for (int i = 0; i < 200 && !fs::exists(statusFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream status(statusFile);
  std::string written;
  std::getline(status, written);
  // The parent's own status, 0 although its child ended by a failure.
  EXPECT_EQ(written, "0");
}

// dir /p pauses after a screenful at a terminal, and only there: piped answers are left for
// what reads them next.
TEST_F(ProgramEndTest, DirPausesAtATerminalAndNotOnAPipe) {
  // Thirty names, one to a row, are more than the 25 rows of the terminal. The temporary stream
  // closes each file at once.
  for (int i = 0; i < 30; ++i) std::ofstream(root_ / ("t" + std::to_string(i) + ".vtl")) << "x";
  const std::string probe = std::string(VEK_BIN_DIR) + "/command_probe";

  // Piped: no pause; the key of the input is the one the probe reads after the listing.
  const std::string command = "cd '" + root_.string() + "' && printf x | env -u VEKPC_REPLAY '" +
                              probe + "' 'dir *.vtl /w /p' > piped.txt 2>&1";
  // A pipeline's status is that of its last command, here the probe.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string piped = testsupport::readFileBytes(root_ / "piped.txt");
  EXPECT_EQ(piped.find("Press any key"), std::string::npos) << piped;
  // Had the listing paused, it would have taken the "x" and left none for the probe.
  EXPECT_NE(piped.find("back\nkey x"), std::string::npos) << piped;

  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
  unsetenv("VEKPC_REPLAY");
  Tmux tmux("vek_dirp_" + std::to_string(getpid()));
  tmux.run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", root_.string(), probe,
            "dir *.vtl /p"});
  tmux.run({"set-option", "-t", "t", "remain-on-exit", "on"});
  const std::vector<std::string> screen{"capture-pane", "-p", "-t", "t"};
  ASSERT_TRUE(tmux.waitFor(screen, "Press any key to continue . . .")) << tmux.run(screen);
  // The count comes at the end of the listing, so its absence shows that the pause came midway.
  EXPECT_EQ(tmux.run(screen).find("file(s)"), std::string::npos);
  // "q" is used up by the pause; the probe's own read then gets "z".
  tmux.run({"send-keys", "-t", "t", "q"});
  ASSERT_TRUE(tmux.waitFor(screen, "back")) << tmux.run(screen);
  EXPECT_NE(tmux.run(screen).find("30 file(s)"), std::string::npos) << tmux.run(screen);
  tmux.run({"send-keys", "-t", "t", "z"});
  EXPECT_TRUE(tmux.waitFor(screen, "key z")) << tmux.run(screen);
}

}  // namespace
