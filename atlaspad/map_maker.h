// The map maker: turns a map source into a map file, or prints a map file back as source.
//   atlaspad SOURCE MAPFILE     writes MAPFILE (completely, or not at all)
//   atlaspad --source MAPFILE   prints MAPFILE as source
//   atlaspad                    asks for the source's and the map file's names
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/program.h"

namespace atlaspad {

const pc::ProgramInfo& programInfo();

void runMapMaker(pc::Machine& machine, const std::vector<std::string>& args);

}  // namespace atlaspad
