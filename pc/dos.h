// DOS services as the programs use them: whole files read and written byte for byte, the
// directory listing, the command interpreter, and the program's end with the standard failure
// message. Every failure is a pc::Failure with the DOS failure number of its POSIX cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/exit_cleanup.h"

namespace pc {

class Machine;

// What became of a command line: "" when every copy in it was made, else the first that could not
// be, in words that name the file, where it was to go and why ("VEK.BAT could not be copied to
// /home/me/game/: Path not found"), in code page 437 like every text of the programs.
struct CommandOutcome {
  std::string trouble;
  bool failed() const { return !trouble.empty(); }
};

class Dos {
 public:
  explicit Dos(Machine& machine);

  // ---- files (a name without a directory is in the current directory) ----
  // Names are matched without regard to letter case, as on DOS: "ROCK.VTL" opens rock.vtl.
  // Opens for reading and answers its bytes, at most `limit` of them (what the reader's format
  // can hold); never creates the file. 53 when it is missing.
  std::string readFile(const std::string& name, size_t limit = SIZE_MAX);
  // Opens for reading and closes again (a presence test); the failure of the open, if any.
  void testOpen(const std::string& name);
  // Creates the file, or empties an existing one, and writes the bytes.
  void writeFile(const std::string& name, std::string_view bytes);
  // Writes the bytes to a temporary file beside the target and renames it into place, so that an
  // existing file is replaced only by a complete new one.
  void writeFileReplacing(const std::string& name, std::string_view bytes);
  // Creates an empty marker file (or empties it) that a signal ending the program deletes, so
  // that it never outlives the program; deleteFile ends that.
  void writeMarkerFile(const std::string& name);
  // Deletes a file; with missingIsFine a file that is already gone is no failure.
  void deleteFile(const std::string& name, bool missingIsFine);

  // ---- directories ----
  // The current directory as the listing shows it (an absolute path, in code page 437).
  std::string currentDirectory();
  long long freeBytes();
  // The listing of one pattern at the display's cursor: the directory line, the matching entries
  // 18 characters each (two a line on 40 columns, four on 80), the free bytes; 53 after the first
  // line when nothing matches.
  void listMatchingFiles(std::string_view pattern);

  // ---- the command interpreter ----
  // Runs a command line and waits for it: built-ins dir, copy and if, batch files, programs. More
  // than 124 characters is failure 5 before anything starts. Callers that care learn whether a
  // copy failed; the interpreter has printed its own message either way.
  CommandOutcome runCommand(std::string_view commandLine);

 private:
  friend class CommandInterpreter;
  friend std::string diskPathOf(std::string_view cp437Name);

  // The programs hold names in code page 437; the file system holds them in UTF-8. These take
  // names as the file system holds them, for the interpreter, whose lines are already UTF-8.
  std::string readHostFile(const std::string& path, size_t limit = SIZE_MAX);
  void writeHostFile(const std::string& path, std::string_view bytes);
  // Creates or empties the file on disk and writes the bytes; a name that is no plain file is 75.
  void writeInPlace(const std::string& diskPath, std::string_view bytes);
  // A name as the programs hold it, as the file system holds it.
  static std::string hostName(std::string_view cp437Name);
  // The path as it stands on disk where only letter case differs, as DOS names knew no case; the
  // path unchanged where nothing matches.
  static std::string resolveCase(const std::string& path);

  Machine& machine_;
  // The marker files, by their names on disk.
  std::map<std::string, std::unique_ptr<RemovedBySignal>> markers_;
};

// Where a name as the programs hold it (code page 437, any letter case) stands on disk: the
// name in UTF-8, with its letter case as the file system has it.
std::string diskPathOf(std::string_view cp437Name);

// DOS wildcard matching (* and ? in name and extension), without regard to letter case.
bool matchesDosPattern(std::string_view pattern, std::string_view fileName);

// One entry of a directory as the listings show it.
struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;
  long long size = 0;
  long long modified = 0;  // seconds since the epoch
};

// The entries of a directory that match a DOS pattern, in the directory's own order; hidden
// entries (a name beginning with a dot) are left out. 76 when the directory is not there.
std::vector<DirectoryEntry> matchingEntries(const std::string& directory, std::string_view pattern);

}  // namespace pc
