#include "pc/program.h"

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <new>

#include "pc/failure.h"
#include "pc/text.h"
#include "pc/waits.h"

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
  const double until = machine.elapsed() + MessagePauseSeconds;
  while (machine.elapsed() < until) machine.idle();
  try {
    machine.flushKeys();
    waitForKey(machine);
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
  machine.end(status);
  return status;
}

std::string commandLineTail(const std::vector<std::string>& args) {
  std::string tail;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return asciiUpperCase(tail);
}

}  // namespace pc
