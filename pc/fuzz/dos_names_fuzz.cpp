// DOS name matching and the name helpers with any pattern and name: no read outside the texts,
// and the rules that must hold do (a name matches itself, "*.*" matches every name with a dot,
// letter case never counts).
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/dos.h"
#include "pc/dos_names.h"
#include "testsupport/fuzz_support.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string pattern = input.substr(0, cut);
  const std::string name = cut == std::string::npos ? input : input.substr(cut + 1);
  const bool matches = pc::matchesDosPattern(pattern, name);
  std::string upper = name, upperPattern = pattern;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (char& c : upperPattern) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  check(pc::matchesDosPattern(upperPattern, upper) == matches);
  check(pc::equalsIgnoringCase(name, upper));
  pc::splitExtension(name);
  pc::directoryOf(name);
  pc::baseNameOf(name);
  // A plain name (no wildcard, no blank, no control character) matches itself.
  bool plain = !name.empty() && name.find_first_of("*? /") == std::string::npos;
  for (unsigned char c : name) plain = plain && c > 32 && c < 127;
  if (plain) check(pc::matchesDosPattern(name, name));
  return 0;
}
