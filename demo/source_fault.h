// A fault in one of the demo game's text sources, with the line it stands on.
#pragma once

#include <stdexcept>
#include <string>

namespace demo {

struct SourceFault : std::runtime_error {
  SourceFault(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
  int line;
};

}  // namespace demo
