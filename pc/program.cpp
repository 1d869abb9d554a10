#include "pc/program.h"

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <new>

#include "pc/exit_cleanup.h"
#include "pc/failure.h"
#include "pc/host.h"

namespace pc {

namespace {

// The pause before "Hit any key" takes a key, so that a key still held from the failed step does
// not dismiss the message unseen.
constexpr double MessagePauseSeconds = 0.5;

// The runtime named the code address of the failed step. We have none to name, so the address is
// derived from the module and the failure: the same failure of a program always shows the same.
std::string codeLocation(const ProgramInfo& info, int failureNumber) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : info.moduleName) hash = (hash ^ c) * 16777619u;
  const unsigned segment = 0x1000u + ((hash >> 16) & 0x7FFFu);
  const unsigned offset = (static_cast<unsigned>(failureNumber) * 0x35u + 0x0120u) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

VideoMode modeToReturnTo(VideoMode startMode) {
  return startMode == VideoMode::Ega16 || startMode == VideoMode::Vga256 ? startMode
                                                                         : VideoMode::TextAsFound;
}

}  // namespace

void showStandardFailureMessage(Machine& machine, const ProgramInfo& info, int failureNumber) {
  std::string module = info.moduleName.substr(0, 8);
  module.resize(8, ' ');
  const std::string message = std::string(failureText(failureNumber)) + " in " + info.positionPart +
                              "module " + module + " at address " + codeLocation(info, failureNumber);
  Display& display = machine.display();
  display.newLine();
  display.print(message);
  display.newLine();
  // The window closes as the program ends; the terminal keeps the message.
  if (display.isGraphics()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  }
  if (machine.inputRedirected() || machine.outputRedirected()) return;

  display.newLine();
  display.print("Hit any key to return to system");
  machine.present();
  Host& host = machine.host();
  const double until = host.elapsed() + MessagePauseSeconds;
  while (host.elapsed() < until) host.idle();
  try {
    machine.flushKeys();
    while (machine.inkey().empty()) {
    }
  } catch (const Failure&) {
    // Input ended while waiting: nothing is left to wait for.
  }
  display.newLine();
}

int runProgramOn(Machine& machine, const ProgramInfo& info, const std::vector<std::string>& args,
                 const std::function<void(Machine&, const std::vector<std::string>& args)>& main) {
  const VideoMode startMode = machine.display().mode();
  int status = 0;
  auto failed = [&](int number) {
    // A failure is never reported as success, whatever ends the message's key wait.
    status = 1;
    try {
      showStandardFailureMessage(machine, info, number);
    } catch (const ProgramEnd& end) {
      if (end.status != 0) status = end.status;
    } catch (const Failure&) {
    }
  };
  try {
    main(machine, args);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const Failure& f) {
    failed(f.number);
  } catch (const std::bad_alloc&) {
    failed(failure::OutOfMemory);
  }

  try {
    if (machine.display().mode() != startMode && machine.display().isGraphics())
      machine.setMode(modeToReturnTo(startMode));
  } catch (const Failure&) {
  } catch (const ProgramEnd&) {
  }
  machine.host().programEnding(machine.display(), status);
  return status;
}

int runProgram(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Machine&, const std::vector<std::string>& args)>& main) {
  // The programs hold text in code page 437; the command line arrives in UTF-8.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8ToCp437(argv[i]));
  installExitCleanup();
  std::unique_ptr<Machine> machine;
  try {
    machine = Machine::fromEnvironment(info.name);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), failureText(f.number));
    return 1;
  }
  return runProgramOn(*machine, info, args, main);
}

std::string commandLineTail(const std::vector<std::string>& args) {
  std::string tail;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tail;
}

}  // namespace pc
