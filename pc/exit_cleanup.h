// Files that must not outlive the program however it ends: a temporary file while it is being
// written, the engine's marker file. A signal that ends the program deletes them first.
#pragma once

#include <string>

namespace pc {

// Once, as the program starts: SIGINT, SIGTERM, SIGHUP and the other ending signals delete the
// registered files before the program ends by the signal; a write beyond the file-size limit
// fails like a full disk instead of killing the program.
void installExitCleanup();

// Deletes every registered file. Async-signal-safe, for the signal handlers that end the program.
void removeRegisteredFiles();

// Registers a file for deletion by a signal for as long as this object lives; the file itself is
// neither made nor deleted here. A relative path is taken against the current directory of now.
class RemovedBySignal {
 public:
  explicit RemovedBySignal(const std::string& path);
  ~RemovedBySignal();
  RemovedBySignal(const RemovedBySignal&) = delete;
  RemovedBySignal& operator=(const RemovedBySignal&) = delete;

 private:
  int slot_;
};

}  // namespace pc
