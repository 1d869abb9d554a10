// Reading the map named by curMap into the current-map tables, and the screen cleared for it.
#include "engine/engine.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "pc/dos.h"
#include "pc/text.h"

namespace engine {

void loadMapFile(Engine& vek) {
  EngineState& s = vek.state;
  // Any failure from here to the close is judged as a map file's: a missing one has its own
  // screen, everything else reaches the generic one.
  s.errorContext = context::MapFile;
  {
    // A name taken from an exit or a warp point is padded to 50 characters; the blanks are not
    // part of the file name.
    formats::TextReader file(vek.machine.dos().readFile(pc::trimRight(s.curMap),
                                                        formats::textFileLimit(formats::MapFieldCount)));
    // The reader fills a copy and hands it over only once all 80 fields were read, so a failed
    // read never leaves half a map behind.
    formats::readMapFile(file, s.map);
  }
  // The song name is the engine's own from here on: the song rule and the battles work on it.
  s.mapMusic = s.map.mapMusic;
  s.errorContext = context::None;
}

void loadMapScreen(Engine& vek) {
  vek.display().cls();
  loadMapFile(vek);
}

}  // namespace engine
