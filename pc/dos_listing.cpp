// Directory entries, DOS wildcards and the programs' own listing of one pattern.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_names.h"
#include "pc/failure.h"
#include "pc/machine.h"

namespace pc {

namespace {

// One part (name or extension) against its pattern part. '?' takes one character, or nothing at
// the end of the part, as DOS's did ("*.vt?" finds "x.vt").
bool matchesPart(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The 18-character place of one entry: name to 8, dot and extension to 4, the directory mark. A
// longer name is shown whole and takes as many places as it needs.
std::string listingPlace(const DirectoryEntry& entry) {
  const std::string shown = utf8ToCp437(entry.name);
  const auto [name, extension] = splitExtension(shown);
  std::string text = padded(std::string(name), 8);
  text += extension.empty() ? std::string(4, ' ') : padded("." + std::string(extension), 4);
  text += entry.isDirectory ? "<DIR> " : "      ";
  constexpr size_t Place = 18;
  return padded(text, (text.size() + Place - 1) / Place * Place);
}

}  // namespace

bool matchesDosPattern(std::string_view pattern, std::string_view fileName) {
  const auto [patternName, patternExtension] = splitExtension(pattern);
  const auto [name, extension] = splitExtension(fileName);
  return matchesPart(patternName, name) && matchesPart(patternExtension, extension);
}

std::vector<DirectoryEntry> matchingEntries(const std::string& directory, std::string_view pattern) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) {
    const int e = errno;
    fail(e == ENOENT || e == ENOTDIR ? failure::PathNotFound : failureFromErrno(e));
  }
  std::vector<DirectoryEntry> entries;
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0) fail(failureFromErrno(errno));
      break;
    }
    const std::string_view name = d->d_name;
    if (name.empty() || name[0] == '.' || !matchesDosPattern(pattern, name)) continue;
    DirectoryEntry entry;
    entry.name = std::string(name);
    struct stat st {};
    // A link is shown as what it points at; a dangling one as an empty file.
    if (::stat((prefix + entry.name).c_str(), &st) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = entry.isDirectory ? 0 : static_cast<long long>(st.st_size);
      entry.modified = static_cast<long long>(st.st_mtime);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void Dos::listMatchingFiles(std::string_view pattern) {
  Display& display = machine_.display();
  display.print(currentDirectory());
  display.newLine();

  const std::string hostPattern = hostName(pattern);
  std::string directory = ".";
  std::string_view namePattern = hostPattern;
  if (const size_t slash = hostPattern.rfind('/'); slash != std::string::npos) {
    directory = resolveCase(slash == 0 ? "/" : hostPattern.substr(0, slash));
    namePattern = std::string_view(hostPattern).substr(slash + 1);
  }
  const std::vector<DirectoryEntry> entries = matchingEntries(directory, namePattern);
  if (entries.empty()) fail(failure::FileNotFound);

  const int width = display.columns();
  constexpr int Place = 18;
  for (const DirectoryEntry& entry : entries) {
    std::string place = listingPlace(entry);
    const int column = display.cursorColumn() - 1;
    if (static_cast<int>(place.size()) > width) {
      // Wider than the screen: it fills whole rows, so the places after it stay in step.
      place = padded(place, (place.size() + width - 1) / width * width);
      if (column > 0) display.newLine();
    } else if (column > 0 && column + static_cast<int>(place.size()) > width) {
      display.newLine();
    }
    display.print(place);
    if (display.cursorColumn() - 1 + Place >= width) display.newLine();
  }
  display.newLine();
  display.print(" " + std::to_string(freeBytes()) + " Bytes free");
  display.newLine();
}

}  // namespace pc
