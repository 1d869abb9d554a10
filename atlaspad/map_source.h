// Map sources: the plain text an author writes for one map, and its translation to and from the
// map the engine reads. The format (documented in the README, "Map sources"):
//
//   # a comment                 blank lines and lines starting with # are skipped
//   tiles                       then 12 rows of 20 tile characters: 1 to 9, and 0 for tile 10
//   exit DIR closed             DIR is up, down, left or right
//   exit DIR KIND MAP [X Y]     kind 1 keeps the row or column, kind 2 goes to cell X Y
//   warp N at X Y to MAP X Y    N 1 to 3
//   text N MESSAGE              N 1 to 5; a following "+ MORE" line adds a blank and MORE,
//                               "/ MORE" puts MORE on the next row of the 40-column window
//   event N at X Y text T WHAT  N 1 to 5; WHAT is gold A, heal, question YES NO, item I,
//                               weapon G, armor G, shield G, message, or kind K [P1 [P2]]
//   encounters N                hidden monster spots
//   monsters K ...              the monster kinds (1 to 10) that may appear
//   song FILE                   the map's MIDI song
//
// The tiles are required; whatever else a source leaves out is 0 or empty in the map.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/map_file.h"

namespace atlaspad {

struct SourceError {
  int line = 0;  // counted from 1
  std::string message;
};

struct ParsedSource {
  formats::MapData map;  // names already at the width the engine keeps them
  std::optional<SourceError> error;
};

// The map a source describes, or the first fault in it with its line. A source that parses is
// complete: formats::mapFileBytes takes its map without failing.
ParsedSource parseMapSource(std::string_view source);

struct PrintedSource {
  std::string text;   // lines ended by '\n'
  std::string error;  // why the map has no source, when text is empty
};

// The source of a map, in the layout the author would write it: parsing it gives the same map.
// Lines are kept within 79 characters where the values allow: long messages continue on "+"
// lines, messages laid out in rows of the window on "/" lines. A map holding what a source cannot
// hold (a tile number other than 1 to 10 in a grid that is not all 0, a character outside plain
// ASCII) has no source.
PrintedSource mapSourceText(const formats::MapData& map);

}  // namespace atlaspad
