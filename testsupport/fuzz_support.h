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

// Makes a fresh directory current on the first call; empties it on every call.
inline void emptyScratchDirectory() {
  static const std::filesystem::path dir = [] {
    char pattern[] = "/tmp/vek_fuzz_XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    std::filesystem::current_path(pattern);
    return std::filesystem::path(pattern);
  }();
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(dir, error))
    std::filesystem::remove_all(e.path(), error);
}

}  // namespace fuzzsupport
