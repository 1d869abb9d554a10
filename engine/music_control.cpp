// The engine's side of the music: the driver check at start-up with its warnings, and the two
// routines through which every song is loaded and freed.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "pc/music.h"
#include "pc/text.h"

namespace engine {

namespace {

constexpr int BothDrivers = 257;
constexpr int MidiDriverOnly = 256;
constexpr int SoundDriverOnly = 1;
constexpr int NoDriver = 0;

// Prints a warning where the cursor stands and waits for C (returns) or Q (ends the program
// before anything else happens).
void warn(Engine& vek, const char* headline, const std::vector<const char*>& lines) {
  pc::Display& d = vek.display();
  d.setColor(14);
  d.printLine(headline);
  d.setColor(15);
  printLines(d, lines);
  d.newLine();
  d.newLine();
  d.printLine("Press C to Continue or Q to Quit");
  for (;;) {
    vek.state.currentKey = pc::asciiUpperCase(vek.machine.inkey());
    if (vek.state.currentKey == "C") return;
    if (vek.state.currentKey == "Q") pc::endProgram(0);
  }
}

const std::vector<const char*> LockUpLines = {
    "VEK could cause the system not to play any",
    "sound and/or cause your system to lock-up",
    "Please run sbmidi, then sbsim before VEK",
    "You can also run the VEK.BAT file",
    "Note: on SB 1.0 or 2.0 load SB122OLD instead",
    "of SBMIDI. RUN SBMIDI /3 for MPU401 support.",
};

std::vector<const char*> withFirst(const char* first, const std::vector<const char*>& rest) {
  std::vector<const char*> lines{first};
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

}  // namespace

void checkMusicDrivers(Engine& vek) {
  switch (vek.machine.music().detectMusicDrivers()) {
    case NoDriver: warnBothDriversMissing(vek); break;
    case SoundDriverOnly: warnMidiDriverMissing(vek); break;
    case MidiDriverOnly: warnSbsimMissing(vek); break;
    case BothDrivers: break;
    default: break;
  }
}

void warnBothDriversMissing(Engine& vek) {
  warn(vek, "Warning: SBMIDI/SB122OLD AND SBSIM were not detected",
       withFirst("These drivers were not loaded. Continuing to run", LockUpLines));
}

void warnMidiDriverMissing(Engine& vek) {
  warn(vek, "Warning: SBMIDI or SB122OLD was not detected",
       withFirst("This driver was not loaded. Continuing to run", LockUpLines));
}

void warnSbsimMissing(Engine& vek) {
  warn(vek, "Warning: SBSIM was not detected",
       {"This driver was not loaded. Continuing to run",
        "VEK could cause the system not to play any",
        "sound and/or cause your system to lock-up",
        "Please run sbmidi/SB122OLD, then sbsim",
        "before VEK You can also run the VEK.BAT file."});
}

int16_t loadSong(Engine& vek, const std::string& name) {
  pc::Music& music = vek.machine.music();
  // The library takes zero-terminated names; the caller's text stays as it is. The song's memory
  // is the music component's own here, so nothing of the engine's heap is handed over.
  const std::string zeroTerminated = name + '\0';
  music.openMidiFile(zeroTerminated);
  return static_cast<int16_t>(music.loadMidiFile());
}

void freeSong(Engine& vek, int16_t handle) { vek.machine.music().freeMidi(handle); }

}  // namespace engine
