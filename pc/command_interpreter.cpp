#include "pc/command_interpreter.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_names.h"
#include "pc/failure.h"
#include "pc/machine.h"
#include "pc/text.h"
#include "pc/waits.h"

extern char** environ;

namespace pc {

namespace {

// A screenful of the paged listing: the 24 rows of the text area, the last one for the prompt,
// so that no line scrolls away before it was seen.
constexpr int PagedLines = 23;
constexpr const char* PressAnyKey = "Press any key to continue . . .";
constexpr const char* BadCommand = "Bad command or file name";

bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && equalsIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isPlainFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isProgramFile(const std::string& path) { return isPlainFile(path) && ::access(path.c_str(), X_OK) == 0; }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A switch is a slash and letters ("/w", "/p", "/w/p"); anything else with a slash is a path.
bool isSwitchWord(std::string_view word) {
  if (word.size() < 2 || word.size() % 2 != 0) return false;
  for (size_t i = 0; i < word.size(); i += 2) {
    const char c = static_cast<char>(word[i + 1] | 0x20);
    if (word[i] != '/' || c < 'a' || c > 'z') return false;
  }
  return true;
}

// Finds name in one directory without regard to letter case; an exact match comes first.
template <typename Accept>
std::optional<std::string> findIn(const std::string& directory, const std::string& name, Accept accept) {
  if (name.empty()) return std::nullopt;
  const std::string exact = joined(directory == "." ? "./" : directory, name);
  if (accept(exact)) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  while (const dirent* d = ::readdir(dir.get())) {
    if (!equalsIgnoringCase(d->d_name, name)) continue;
    const std::string candidate = joined(directory == "." ? "./" : directory, d->d_name);
    if (accept(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> pathDirectories() {
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  if (!path) return dirs;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    // An empty entry would mean the current directory, where a game's files live, not programs.
    if (colon != 0) dirs.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string rightAligned(long long value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// Pads to a width on the screen, where a name's UTF-8 sequences take one place each.
std::string padded(std::string text, size_t width) {
  const size_t shown = utf8ToCp437(text).size();
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

std::string dateAndTime(long long modified) {
  const time_t t = static_cast<time_t>(modified);
  struct tm local {};
  if (!::localtime_r(&t, &local)) return "00-00-00   0:00a";
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, hour12, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
  return text;
}

// A directory as an absolute path, for the lines that name it.
std::string absolutePath(const std::string& directory) {
  std::string shown = directory;
  if (char* resolved = ::realpath(directory.c_str(), nullptr)) {
    shown = resolved;
    std::free(resolved);
  }
  return shown;
}

std::string currentDirectoryShown() { return absolutePath("."); }

std::string copiedLine(int count) { return rightAligned(count, 9) + " file(s) copied"; }

// DOS named the trouble of a copy in its own words.
std::string readTrouble(int number) {
  switch (number) {
    case failure::FileNotFound: return "File not found";
    case failure::PermissionDenied: return "Access denied";
    case failure::OutOfMemory: return "Insufficient memory";
    default: return failureText(number);
  }
}

std::string writeTrouble(int number) {
  switch (number) {
    case failure::PermissionDenied: return "Access denied";
    case failure::DiskFull: return "Insufficient disk space";
    case failure::BadFileName:
    case failure::PathFileAccessError: return "File creation error";
    default: return failureText(number);
  }
}

// The destination name of a copy whose target holds wildcards, by DOS's rule: '?' takes the
// source's character at that place, '*' the rest of the source's part, any other character stays.
std::string maskedName(std::string_view mask, std::string_view source) {
  auto part = [](std::string_view m, std::string_view s) {
    std::string out;
    for (size_t i = 0; i < m.size(); ++i) {
      if (m[i] == '*') {
        if (i < s.size()) out += s.substr(i);
        break;
      }
      if (m[i] == '?') {
        if (i < s.size()) out += s[i];
      } else {
        out += m[i];
      }
    }
    return out;
  };
  const auto [maskName, maskExtension] = splitExtension(mask);
  const auto [name, extension] = splitExtension(source);
  std::string result = part(maskName, name);
  const std::string ext = part(maskExtension, extension);
  if (!ext.empty()) result += "." + ext;
  return result;
}

// One word of a command line, as where it stands. A double quote opens a stretch that runs to the
// next one (or to the end of the line) and keeps its blanks. The quotes stay in the word, so that a
// batch file's %1 hands them on, and go when the word becomes an argument or a name.
struct WordSpan {
  size_t begin, end;
};

std::vector<WordSpan> wordSpans(std::string_view line) {
  std::vector<WordSpan> spans;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    const size_t begin = i;
    bool quoted = false;
    for (; i < line.size() && (quoted || !isBlank(line[i])); ++i)
      if (line[i] == '"') quoted = !quoted;
    spans.push_back({begin, i});
  }
  return spans;
}

std::string unquoted(std::string_view word) {
  std::string out(word);
  out.erase(std::remove(out.begin(), out.end(), '"'), out.end());
  return out;
}

}  // namespace

std::vector<std::string> splitCommandWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

CommandInterpreter::CommandInterpreter(Machine& machine) : machine_(machine) {}

CommandOutcome CommandInterpreter::run(std::string_view line) {
  outcome_ = {};
  try {
    runningBatch_.clear();
    std::optional<BatchRun> next = execute(std::string(line));
    while (next) next = runBatch(*next);
    runningBatch_.clear();
  } catch (const Failure& f) {
    runningBatch_.clear();
    printLine(failureText(f.number));
  } catch (const std::bad_alloc&) {
    printLine("Insufficient memory");
  }
  return outcome_;
}

void CommandInterpreter::printLine(std::string_view text) {
  Display& display = machine_.display();
  display.print(utf8ToCp437(text));
  display.newLine();
}

void CommandInterpreter::waitForAnyKey() {
  waitForKeyUnlessInputEnded(machine_);
}

const std::string& CommandInterpreter::programDirectory() {
  if (!programDirectory_) {
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    programDirectory_ = n > 0 ? directoryOf(exe.substr(0, static_cast<size_t>(n))) : std::string();
  }
  return *programDirectory_;
}

std::optional<CommandInterpreter::BatchRun> CommandInterpreter::execute(const std::string& line) {
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !isBlank(line[end])) ++end;
  if (start == end) return std::nullopt;
  const std::string command = asciiLowerCase(std::string_view(line).substr(start, end - start));

  if (command == "rem") return std::nullopt;
  if (command == "echo") {
    echo(line, end);
    return std::nullopt;
  }
  if (command.compare(0, 5, "echo.") == 0) {
    printLine(std::string_view(line).substr(start + 5));
    return std::nullopt;
  }
  if (command == "if") return ifCommand(line);
  std::vector<std::string> quotedWords, words;
  for (const WordSpan& w : wordSpans(line)) {
    quotedWords.push_back(line.substr(w.begin, w.end - w.begin));
    words.push_back(unquoted(quotedWords.back()));
  }
  if (command == "dir") {
    dir(words);
    return std::nullopt;
  }
  if (command == "copy") {
    copy(words);
    return std::nullopt;
  }
  if (command == "pause") {
    pause();
    return std::nullopt;
  }

  const std::string& name = words[0];
  const bool namesBatch = endsWithIgnoringCase(name, ".bat");
  std::vector<std::string> searchDirectories;
  const bool hasPath = name.find('/') != std::string::npos;

  // A program comes before a batch file of the same name, as an .EXE came before a .BAT: VEK.BAT
  // can start vek without starting itself again.
  if (!namesBatch) {
    std::optional<std::string> program;
    if (hasPath) {
      program = findIn(Dos::resolveCase(directoryOf(name)), baseNameOf(name), isProgramFile);
    } else {
      if (!programDirectory().empty()) program = findIn(programDirectory(), name, isProgramFile);
      for (const std::string& d : pathDirectories()) {
        if (program) break;
        program = findIn(d, name, isProgramFile);
      }
    }
    if (program) {
      startProgram(*program, words);
      return std::nullopt;
    }
  }

  const std::string batchName = namesBatch ? name : name + ".bat";
  std::optional<std::string> batch;
  if (hasPath) {
    batch = findIn(Dos::resolveCase(directoryOf(batchName)), baseNameOf(batchName), isPlainFile);
  } else {
    searchDirectories.push_back(".");
    if (!programDirectory().empty()) searchDirectories.push_back(programDirectory());
    for (const std::string& d : pathDirectories()) searchDirectories.push_back(d);
    for (const std::string& d : searchDirectories) {
      batch = findIn(d, batchName, isPlainFile);
      if (batch) break;
    }
  }
  // A line that names no program must not fall back on the very batch file it stands in: VEK.BAT
  // without a vek beside it would start itself for ever.
  if (batch && !namesBatch && *batch == runningBatch_) batch.reset();
  if (batch) {
    BatchRun run{*batch, {}};
    for (size_t i = 0; i < quotedWords.size() && i < 10; ++i) run.words.push_back(quotedWords[i]);
    return run;
  }
  printLine(BadCommand);
  return std::nullopt;
}

// IF [NOT] EXIST NAME COMMAND: the command runs when the name is there (or, with NOT, when it is
// not), so that a batch file can leave a file alone that the directory already holds.
std::optional<CommandInterpreter::BatchRun> CommandInterpreter::ifCommand(const std::string& line) {
  const std::vector<WordSpan> spans = wordSpans(line);
  auto word = [&](size_t i) {
    return i < spans.size() ? line.substr(spans[i].begin, spans[i].end - spans[i].begin) : std::string();
  };
  size_t at = 1;
  const bool negated = asciiLowerCase(word(at)) == "not";
  if (negated) ++at;
  if (asciiLowerCase(word(at)) != "exist" || at + 2 >= spans.size()) {
    printLine("Syntax error");
    return std::nullopt;
  }
  struct stat st {};
  const bool exists = ::stat(Dos::resolveCase(unquoted(word(at + 1))).c_str(), &st) == 0;
  if (exists == negated) return std::nullopt;
  return execute(line.substr(spans[at + 2].begin));
}

std::optional<CommandInterpreter::BatchRun> CommandInterpreter::runBatch(const BatchRun& batch) {
  std::string bytes;
  try {
    bytes = machine_.dos().readHostFile(batch.path);
  } catch (const Failure&) {
    printLine("Batch file missing");
    return std::nullopt;
  }
  runningBatch_ = batch.path;
  // A DOS text file ends at its end-of-file mark.
  if (const size_t eof = bytes.find('\x1a'); eof != std::string::npos) bytes.resize(eof);

  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t newline = bytes.find('\n', pos);
    std::string_view raw = std::string_view(bytes).substr(pos, newline == std::string::npos ? std::string::npos : newline - pos);
    pos = newline == std::string::npos ? bytes.size() : newline + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    raw = raw.substr(0, raw.find('\0'));

    // %0 to %9 are the words of the line that started the batch file, %% a percent sign.
    std::string line;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 1 < raw.size()) {
        const char next = raw[i + 1];
        if (next >= '0' && next <= '9') {
          const size_t n = static_cast<size_t>(next - '0');
          if (n < batch.words.size()) line += batch.words[n];
          ++i;
          continue;
        }
        if (next == '%') {
          line += '%';
          ++i;
          continue;
        }
      }
      line += raw[i];
    }

    line = std::string(trimBlanks(line));
    bool quiet = false;
    if (!line.empty() && line[0] == '@') {
      quiet = true;
      line = std::string(trimBlanks(std::string_view(line).substr(1)));
    }
    if (line.empty() || line[0] == ':') continue;
    if (echoOn_ && !quiet) {
      Display& display = machine_.display();
      display.newLine();
      printLine(currentDirectoryShown() + ">" + line);
    }
    machine_.trace("command " + line);
    if (std::optional<BatchRun> next = execute(line)) return next;
    // A copy that failed ends the batch file: what follows would fail alike or build on a file
    // that is not there, and the message that says why stays on the screen.
    if (outcome_.failed()) break;
  }
  return std::nullopt;
}

void CommandInterpreter::echo(const std::string& line, size_t textStart) {
  // The one blank after the word separates; the rest is the text as written.
  const std::string text = textStart < line.size() ? line.substr(textStart + 1) : std::string();
  const std::string word = asciiLowerCase(trimBlanks(text));
  if (word.empty()) {
    printLine(echoOn_ ? "ECHO is on" : "ECHO is off");
  } else if (word == "on" || word == "off") {
    echoOn_ = word == "on";
  } else {
    printLine(text);
  }
}

void CommandInterpreter::pause() {
  machine_.display().print(PressAnyKey);
  waitForAnyKey();
  machine_.display().newLine();
}

void CommandInterpreter::dir(const std::vector<std::string>& words) {
  bool wide = false, paged = false;
  std::string pathSpec;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (isSwitchWord(w)) {
      for (size_t k = 1; k < w.size(); k += 2) {
        const char c = static_cast<char>(w[k] | 0x20);
        if (c == 'w') {
          wide = true;
        } else if (c == 'p') {
          paged = true;
        } else {
          printLine("Invalid switch - /" + std::string(1, w[k]));
          return;
        }
      }
    } else if (pathSpec.empty()) {
      pathSpec = w;
    } else {
      printLine("Too many parameters - " + w);
      return;
    }
  }

  std::string directory = ".", pattern = "*.*";
  pathSpec = Dos::resolveCase(pathSpec);
  if (!pathSpec.empty()) {
    if (isDirectory(pathSpec)) {
      directory = pathSpec;
    } else {
      directory = directoryOf(pathSpec);
      pattern = baseNameOf(pathSpec);
      // A name without an extension lists every extension, as DIR did.
      if (pattern.empty()) pattern = "*.*";
      if (pattern.find('.') == std::string::npos) pattern += ".*";
    }
  }

  // The pause is for a reader at a terminal; with input or output elsewhere it would take its key
  // from piped answers meant for what follows.
  if (machine_.inputRedirected() || machine_.outputRedirected()) paged = false;
  int rowsShown = 0;
  const size_t columns = static_cast<size_t>(machine_.display().columns());
  auto emit = [&](std::string_view text) {
    printLine(text);
    // A line longer than the screen takes the rows it wraps over.
    const size_t length = utf8ToCp437(text).size();
    rowsShown += static_cast<int>(std::max<size_t>(1, (length + columns - 1) / columns));
    if (paged && rowsShown >= PagedLines) {
      rowsShown = 0;
      pause();
    }
  };

  emit(" Volume in drive C has no label");
  emit(" Directory of " + absolutePath(directory));
  emit("");

  std::vector<DirectoryEntry> entries;
  try {
    entries = matchingEntries(directory, pattern);
  } catch (const Failure&) {
    entries.clear();
  }
  if (entries.empty()) {
    emit("File not found");
    return;
  }

  long long totalBytes = 0;
  if (wide) {
    constexpr size_t Place = 15;
    const size_t perLine = std::max<size_t>(1, columns / Place);
    std::string row;
    size_t placesUsed = 0;
    for (const DirectoryEntry& e : entries) {
      totalBytes += e.size;
      std::string cell = e.isDirectory ? "[" + e.name + "]" : e.name;
      const size_t places = utf8ToCp437(cell).size() / Place + 1;
      if (placesUsed > 0 && placesUsed + places > perLine) {
        emit(trimBlanks(row));
        row.clear();
        placesUsed = 0;
      }
      row += padded(cell, places * Place);
      placesUsed += places;
    }
    if (!row.empty()) emit(trimBlanks(row));
  } else {
    for (const DirectoryEntry& e : entries) {
      totalBytes += e.size;
      const auto [name, extension] = splitExtension(e.name);
      const std::string size = e.isDirectory ? " <DIR>    " : rightAligned(e.size, 10);
      emit(padded(std::string(name), 8) + " " + padded(std::string(extension), 3) + size + " " +
           dateAndTime(e.modified));
    }
  }
  long long free = 0;
  try {
    free = machine_.dos().freeBytes();
  } catch (const Failure&) {
    free = 0;
  }
  emit(rightAligned(static_cast<long long>(entries.size()), 9) + " file(s) " +
       rightAligned(totalBytes, 14) + " bytes");
  emit(std::string(18, ' ') + rightAligned(free, 14) + " bytes free");
}

void CommandInterpreter::copy(const std::vector<std::string>& words) {
  std::vector<std::string> params;
  for (size_t i = 1; i < words.size(); ++i)
    if (!isSwitchWord(words[i])) params.push_back(words[i]);
  if (params.empty()) {
    printLine("Required parameter missing");
    return;
  }
  if (params.size() > 2) {
    copyFailed(params[0], params[1], "Too many parameters - " + params[2]);
    return;
  }
  const std::string source = Dos::resolveCase(params[0]);
  const std::string destination = params.size() > 1 ? Dos::resolveCase(params[1]) : ".";

  // The files to copy: one named file, or every plain file that a wildcard (or a directory
  // named as the source) takes in.
  std::vector<std::pair<std::string, std::string>> sources;  // path, name
  bool wild = hasWildcard(baseNameOf(source));
  std::string sourceDirectory = directoryOf(source), sourcePattern = baseNameOf(source);
  if (!wild && isDirectory(source)) {
    wild = true;
    sourceDirectory = source;
    sourcePattern = "*.*";
  }
  if (wild) {
    try {
      for (const DirectoryEntry& e : matchingEntries(sourceDirectory, sourcePattern))
        if (!e.isDirectory) sources.emplace_back(joined(sourceDirectory, e.name), e.name);
    } catch (const Failure&) {
      sources.clear();
    }
  } else if (isPlainFile(source)) {
    sources.emplace_back(source, baseNameOf(source));
  }
  const std::string shownDestination = params.size() > 1 ? params[1] : ".";
  if (sources.empty()) {
    copyFailed(params[0], shownDestination, "File not found");
    printLine(copiedLine(0));
    return;
  }

  const bool destinationWild = hasWildcard(baseNameOf(destination));
  const bool intoDirectory =
      !destinationWild && (destination.back() == '/' || isDirectory(destination));
  Dos& dos = machine_.dos();
  int copied = 0;
  std::string current = params[0];
  try {
    if (wild && !destinationWild && !intoDirectory) {
      // Many files onto one: DOS joined them, one after another.
      std::string all;
      for (const auto& [path, name] : sources) {
        printLine(name);
        current = name;
        try {
          all += dos.readHostFile(path);
        } catch (const Failure& f) {
          copyFailed(name, shownDestination, readTrouble(f.number));
          printLine(copiedLine(0));
          return;
        }
      }
      dos.writeHostFile(destination, all);
      copied = 1;
    } else {
      for (const auto& [path, name] : sources) {
        const std::string target = intoDirectory ? joined(destination, name)
                                   : destinationWild
                                       ? joined(directoryOf(destination), maskedName(baseNameOf(destination), name))
                                       : destination;
        current = name;
        if (sameFile(path, target)) {
          copyFailed(name, shownDestination, "File cannot be copied onto itself");
          break;
        }
        if (wild) printLine(name);
        std::string bytes;
        try {
          bytes = dos.readHostFile(path);
        } catch (const Failure& f) {
          copyFailed(name, shownDestination, readTrouble(f.number));
          break;
        }
        dos.writeHostFile(target, bytes);
        ++copied;
      }
    }
  } catch (const Failure& f) {
    copyFailed(current, shownDestination, writeTrouble(f.number));
  }
  printLine(copiedLine(copied));
}

void CommandInterpreter::copyFailed(const std::string& file, const std::string& destination,
                                    const std::string& why) {
  printLine(why);
  if (!outcome_.failed())
    outcome_.trouble = utf8ToCp437(file + " could not be copied to " + destination + ": " + why);
}

void CommandInterpreter::startProgram(const std::string& path, const std::vector<std::string>& words) {
  // The child runs against the real terminal: a replay script belongs to this program alone.
  std::vector<std::string> environment;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "VEKPC_REPLAY=", 13) != 0) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = words;
  args[0] = path;
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Like system(): Ctrl-C and Ctrl-\ at the terminal end the child, not the program waiting on it.
  struct sigaction ignore {}, oldInterrupt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);

  machine_.suspendForChild();
  std::fflush(nullptr);
  ::sigaction(SIGINT, &ignore, &oldInterrupt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = 0;
  const int spawnError = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), envp.data());
  if (spawnError == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGINT, &oldInterrupt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  posix_spawnattr_destroy(&attr);
  machine_.resumeAfterChild();

  if (spawnError == ENOMEM || spawnError == EAGAIN) {
    printLine("Insufficient memory");
  } else if (spawnError != 0) {
    printLine(BadCommand);
  }
}

}  // namespace pc
