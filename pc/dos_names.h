// Small pieces of name handling shared by the DOS services and the command interpreter: paths
// split at their last slash, names at their last dot (letter case is ignored through pc/text.h,
// as DOS did).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "pc/text.h"

namespace pc {

// The directory part of a path: "." without a slash, "/" for a name in the root.
inline std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Name and extension split at the last dot; a name without a dot has an empty extension.
inline std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace pc
