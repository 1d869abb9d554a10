// Any text is a source: it parses into a map that the map file writer takes and the reader gives
// back unchanged, or it is refused with a line of its own; a printed map parses back into itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "atlaspad/map_source.h"
#include "formats/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const atlaspad::ParsedSource parsed = atlaspad::parseMapSource(text);
  if (parsed.error) {
    if (parsed.error->line < 1 || parsed.error->message.empty()) std::abort();
    return 0;
  }
  formats::TextReader in(formats::mapFileBytes(parsed.map));
  formats::MapData read;
  formats::readMapFile(in, read);
  if (read != parsed.map) std::abort();
  const atlaspad::PrintedSource printed = atlaspad::mapSourceText(parsed.map);
  if (!printed.error.empty()) std::abort();
  const atlaspad::ParsedSource again = atlaspad::parseMapSource(printed.text);
  if (again.error || again.map != parsed.map) std::abort();
  return 0;
}
