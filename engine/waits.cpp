// The printing of a block of lines that the engine's screens share.
#include "engine/engine.h"

namespace engine {

void printLines(pc::Display& d, const std::vector<const char*>& lines) {
  for (const char* line : lines) d.printLine(line);
}

}  // namespace engine
