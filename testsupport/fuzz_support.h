// What the fuzz targets share: a failed promise aborts (the fuzzer's finding), and a scratch
// directory of their own, made current once and emptied before each input.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline std::filesystem::path& scratchDirectory() {
  static std::filesystem::path dir;
  return dir;
}

// Makes a fresh directory current on the first call (removed again when the fuzzer exits);
// empties it on every call.
inline void emptyScratchDirectory() {
  std::filesystem::path& dir = scratchDirectory();
  if (dir.empty()) {
    char pattern[] = "/tmp/vek_fuzz_XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    std::filesystem::current_path(pattern);
    dir = pattern;
    std::atexit([] {
      std::error_code error;
      std::filesystem::current_path("/", error);
      std::filesystem::remove_all(scratchDirectory(), error);
    });
  }
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(dir, error))
    std::filesystem::remove_all(e.path(), error);
}

}  // namespace fuzzsupport
