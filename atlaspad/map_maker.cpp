#include "atlaspad/map_maker.h"

#include <string_view>

#include "atlaspad/map_source.h"
#include "programs/machine_console.h"
#include "formats/map_file.h"
#include "formats/text_rules.h"
#include "formats/typed_answer.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/failure.h"
#include "pc/waits.h"

namespace atlaspad {

namespace {

constexpr size_t LongestSource = 1 << 20;

void say(pc::Machine& m, std::string_view line) { m.display().printLine(line); }

void printUsage(pc::Machine& m) {
  say(m, "Usage: atlaspad SOURCE MAPFILE    make MAPFILE from the map source SOURCE");
  say(m, "       atlaspad --source MAPFILE  print MAPFILE as map source");
  say(m, "       atlaspad                   ask for both names");
}

// Answers whether the map file was written; a refusal has been explained on the screen.
bool makeMap(pc::Machine& m, const std::string& sourceName, const std::string& mapName) {
  if (sourceName == mapName) {
    say(m, "The map file would replace its own source; nothing was written.");
    return false;
  }
  // Even with comments a map source is a few kilobytes; a larger file is not one, and is not read
  // in full to find that out.
  const std::string source = m.dos().readFile(sourceName, LongestSource + 1);
  if (source.size() > LongestSource) {
    say(m, sourceName + " is larger than a map source can be (1 MiB).");
    say(m, mapName + " was not written.");
    return false;
  }
  const ParsedSource parsed = parseMapSource(source);
  if (parsed.error) {
    const std::string where = sourceName + " line " + std::to_string(parsed.error->line) + ":";
    // Kept within the screen's width, so that the message is never broken mid-word.
    if (where.size() + 1 + parsed.error->message.size() < 80) {
      say(m, where + " " + parsed.error->message);
    } else {
      say(m, where);
      say(m, "  " + parsed.error->message);
    }
    say(m, mapName + " was not written.");
    return false;
  }
  // Only a complete file replaces what stood under that name.
  m.dos().writeFileReplacing(mapName, formats::mapFileBytes(parsed.map));
  say(m, mapName + " written.");
  return true;
}

// The map reader's failures, told the way an author can act on them.
std::string unreadableMap(int failureNumber) {
  switch (failureNumber) {
    case formats::MapMagicFailure:
      return "is not a map file: it does not begin with VeKMaP.";
    case pc::failure::InputPastEndOfFile:
      return "ends before its 80 fields are complete.";
    case pc::failure::IllegalFunctionCall:
      return "has a tile grid of fewer than 240 cells.";
    case pc::failure::Overflow:
      return "holds a number beyond -32768 to 32767.";
    default:
      return "";
  }
}

bool printSource(pc::Machine& m, const std::string& mapName) {
  formats::TextReader in(m.dos().readFile(mapName, formats::textFileLimit(formats::MapFieldCount)));
  formats::MapData map;
  try {
    formats::readMapFile(in, map);
  } catch (const pc::Failure& f) {
    const std::string why = unreadableMap(f.number);
    if (why.empty()) throw;
    say(m, mapName + " " + why);
    return false;
  }
  const PrintedSource printed = mapSourceText(map);
  if (!printed.error.empty()) {
    say(m, mapName + " cannot be shown as source: " + printed.error + ".");
    return false;
  }
  size_t start = 0;
  while (start < printed.text.size()) {
    const size_t end = printed.text.find('\n', start);
    say(m, std::string_view(printed.text).substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Started from the manager, whose menu comes back at once: the outcome stays up until a key.
void holdOutcomeUntilKey(pc::Machine& m) {
  if (m.inputRedirected()) return;
  say(m, "Press any key to continue");
  pc::waitForKeyUnlessInputEnded(m);
}

bool askAndMakeMap(pc::Machine& m) {
  programs::MachineConsole console(m);
  say(m, "ATLASPAD map maker");
  say(m, "Turns a map source (plain text) into a map file. An empty answer quits.");
  const std::string source =
      formats::readTypedAnswer(console, "Map source to read", true, formats::AnswerKind::Text);
  if (source.empty()) return true;
  const std::string mapName =
      formats::readTypedAnswer(console, "Map file to write", true, formats::AnswerKind::Text);
  if (mapName.empty()) return true;
  const bool made = makeMap(m, source, mapName);
  holdOutcomeUntilKey(m);
  return made;
}

}  // namespace

const pc::ProgramInfo& programInfo() {
  static const pc::ProgramInfo info{"atlaspad", "ATLASPAD", "line No line number in "};
  return info;
}

void runMapMaker(pc::Machine& machine, const std::vector<std::string>& args) {
  bool done = false;
  if (args.empty()) {
    done = askAndMakeMap(machine);
  } else if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    printUsage(machine);
    done = true;
  } else if (args.size() == 2 && args[0] == "--source") {
    done = printSource(machine, args[1]);
  } else if (args.size() == 2 && args[0].rfind("-", 0) != 0) {
    done = makeMap(machine, args[0], args[1]);
  } else {
    printUsage(machine);
  }
  if (!done) pc::endProgram(1);
}

}  // namespace atlaspad
