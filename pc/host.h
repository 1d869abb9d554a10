// The hosts a Machine can be built on: the real one (SDL window for graphics modes, the terminal
// for text mode, SDL audio and the synthesizer) and the headless replay host (replay_host.h).
// Each makes its devices (pc/devices.h) around the Machine's display.
#pragma once

#include <string>

#include "pc/machine.h"

namespace pc {

Host makeRealHost(const std::string& programName);
// scriptText is the script's contents; snapDir where snapshots go; tracePath "" for no trace.
Host makeReplayHost(const std::string& programName, const std::string& scriptText,
                    const std::string& snapDir, const std::string& tracePath);

}  // namespace pc
