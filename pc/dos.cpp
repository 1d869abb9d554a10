#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "pc/command_interpreter.h"
#include "pc/display.h"
#include "pc/dos_names.h"
#include "pc/exit_cleanup.h"
#include "pc/failure.h"
#include "pc/machine.h"

namespace pc {

namespace {

// The longest command line the interpreter takes, as DOS's command tail allowed.
constexpr size_t MaxCommandLine = 124;

// POSIX says ENOENT both for a missing file and for a missing directory on the way to it; DOS
// told them apart (53 and 76), and the programs' messages depend on which.
int failureForName(int errnoValue, const std::string& name) {
  if (errnoValue == ENOENT) {
    struct stat st {};
    const std::string dir = directoryOf(name);
    // A directory that was deleted while it was current still answers stat, with no links.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_nlink == 0)
      return failure::PathNotFound;
    return failure::FileNotFound;
  }
  if (errnoValue == ETXTBSY) return failure::PermissionDenied;
  if (errnoValue == ELOOP) return failure::PathNotFound;
  return failureFromErrno(errnoValue);
}

std::string hostCurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    if (errno != ERANGE) fail(errno == ENOENT ? failure::PathNotFound : failureFromErrno(errno));
    if (buffer.size() > (1u << 20)) fail(failure::BadFileName);
    buffer.resize(buffer.size() * 2);
  }
}

// A name DOS would refuse outright: empty, or holding a NUL that would silently cut it short.
void checkName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) fail(failure::BadFileName);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and answers the errno of a failed close (0 when it went well): on some file
  // systems a write is only known to have failed when the file is closed.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int openRetrying(const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(name.c_str(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Only plain files are files to the programs: a directory is DOS's access error, and a device or
// pipe could block or never end.
void requireRegular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(failureFromErrno(errno));
  if (!S_ISREG(st.st_mode)) fail(failure::PathFileAccessError);
}

// A name that stands for something other than a plain file (a directory, device, pipe or socket)
// is not a file to write; it is refused before anything is opened, so that nothing is replaced
// and no open waits on a pipe.
void refuseUnlessPlainFile(const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) fail(failure::PathFileAccessError);
}

// O_NONBLOCK keeps the open of a named pipe from waiting for its other end; plain files ignore it.
constexpr int OpenFlags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

FileDescriptor openForReading(const std::string& name) {
  const int fd = openRetrying(name, O_RDONLY | OpenFlags);
  if (fd < 0) fail(failureForName(errno, name));
  FileDescriptor file(fd);
  requireRegular(file.get());
  return file;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(failureFromErrno(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {}

// A name as the programs hold it (code page 437) as the file system holds it (UTF-8). ASCII,
// which is every name the suite itself uses, stays as it is.
std::string Dos::hostName(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    if (static_cast<unsigned char>(c) < 0x80) out += c;
    else out += cp437ToUtf8(std::string_view(&c, 1));
  }
  return out;
}

std::string diskPathOf(std::string_view cp437Name) {
  return Dos::resolveCase(Dos::hostName(cp437Name));
}

std::string Dos::resolveCase(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < path.size()) {
    const size_t partStart = pos;
    const size_t slash = path.find('/', pos);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string part = path.substr(partStart, end - partStart);
    pos = slash == std::string::npos ? path.size() : slash + 1;
    if (part.empty()) continue;
    std::string candidate = resolved + part;
    if (part != "." && part != ".." && ::lstat(candidate.c_str(), &st) != 0) {
      std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(resolved.empty() ? "." : resolved.c_str()),
                                              ::closedir);
      const dirent* found = nullptr;
      while (dir && (found = ::readdir(dir.get())) && !equalsIgnoringCase(found->d_name, part)) {
      }
      // From the first part that is not there in any letters on, the path stays as given: a new
      // file keeps the name it was given, and a failure is about the part that is missing.
      if (!found) return resolved + path.substr(partStart);
      candidate = resolved + found->d_name;
    }
    resolved = candidate;
    if (slash != std::string::npos) resolved += '/';
  }
  return resolved;
}

std::string Dos::readFile(const std::string& name, size_t limit) {
  return readHostFile(hostName(name), limit);
}

std::string Dos::readHostFile(const std::string& path, size_t limit) {
  checkName(path);
  FileDescriptor file = openForReading(resolveCase(path));
  std::string bytes;
  try {
    struct stat st {};
    if (::fstat(file.get(), &st) == 0 && st.st_size > 0)
      bytes.reserve(std::min(static_cast<size_t>(st.st_size), limit));
    char buffer[65536];
    while (bytes.size() < limit) {
      const ssize_t n = ::read(file.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(failureFromErrno(errno));
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    fail(failure::OutOfMemory);
  } catch (const std::length_error&) {
    fail(failure::OutOfMemory);
  }
  return bytes;
}

void Dos::testOpen(const std::string& name) {
  checkName(name);
  openForReading(resolveCase(hostName(name)));
}

void Dos::writeFile(const std::string& name, std::string_view bytes) {
  writeHostFile(hostName(name), bytes);
}

void Dos::writeHostFile(const std::string& path, std::string_view bytes) {
  checkName(path);
  writeInPlace(resolveCase(path), bytes);
  machine_.trace("write " + path);
}

void Dos::writeInPlace(const std::string& target, std::string_view bytes) {
  refuseUnlessPlainFile(target);
  const int fd = openRetrying(target, O_WRONLY | O_CREAT | O_TRUNC | OpenFlags, 0666);
  if (fd < 0) fail(failureForName(errno, target));
  FileDescriptor file(fd);
  requireRegular(file.get());
  // What was written before a failure stays written, as it did on DOS.
  writeAll(file.get(), bytes);
  if (const int e = file.close()) fail(failureFromErrno(e));
}

void Dos::writeFileReplacing(const std::string& name, std::string_view bytes) {
  checkName(name);
  const std::string given = hostName(name);
  // Replace what a symbolic link points at, not the link.
  std::string target = resolveCase(given);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  refuseUnlessPlainFile(target);
  // A file its owner made read-only is refused as an ordinary write would refuse it.
  if (exists && ::access(target.c_str(), W_OK) != 0 && errno == EACCES)
    fail(failure::PermissionDenied);

  // The temporary name is hidden and ends in none of the suite's extensions, so no listing shows
  // it even for the moment it exists.
  const std::string dir = directoryOf(target);
  const std::string prefix =
      (target.find('/') == std::string::npos ? std::string() : dir + "/") + "." +
      baseNameOf(target).substr(0, 200) + ".tmp";
  std::string temp;
  std::optional<RemovedBySignal> removedBySignal;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temp = prefix + std::to_string(::getpid()) + "x" + std::to_string(attempt);
    // Registered before it exists, so that no moment is left in which a signal would leave it.
    removedBySignal.reset();
    removedBySignal.emplace(temp);
    fd = openRetrying(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    const int e = errno;
    if (e == EEXIST && attempt < 1000) continue;
    removedBySignal.reset();
    // A directory that takes no new files may still let its files be rewritten, as DOS did.
    if (exists && (e == EACCES || e == EPERM)) {
      writeInPlace(target, bytes);
      machine_.trace("write " + given);
      return;
    }
    fail(failureForName(e, target));
  }
  FileDescriptor file(fd);
  try {
    if (exists) ::fchmod(file.get(), st.st_mode & 07777);
    writeAll(file.get(), bytes);
    // EINVAL: a file system that cannot sync; the data is still written.
    if (::fsync(file.get()) != 0 && errno != EINVAL) fail(failureFromErrno(errno));
    if (const int e = file.close()) fail(failureFromErrno(e));
    if (::rename(temp.c_str(), target.c_str()) != 0) fail(failureForName(errno, target));
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  const int dirFd = openRetrying(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  machine_.trace("write " + given);
}

void Dos::writeMarkerFile(const std::string& name) {
  checkName(name);
  const std::string given = hostName(name);
  const std::string target = resolveCase(given);
  // Registered first: a write that fails half way still leaves the file to be deleted.
  auto& marker = markers_[target];
  if (!marker) marker = std::make_unique<RemovedBySignal>(target);
  writeInPlace(target, "");
  machine_.trace("write " + given);
}

void Dos::deleteFile(const std::string& name, bool missingIsFine) {
  checkName(name);
  const std::string given = hostName(name);
  const std::string target = resolveCase(given);
  markers_.erase(target);
  if (::unlink(target.c_str()) != 0) {
    const int e = errno;
    if (e == ENOENT && missingIsFine) return;
    // Linux answers EISDIR for a directory.
    if (e == EISDIR) fail(failure::PathFileAccessError);
    fail(failureForName(e, target));
  }
  machine_.trace("delete " + given);
}

std::string Dos::currentDirectory() { return utf8ToCp437(hostCurrentDirectory()); }

long long Dos::freeBytes() {
  struct statvfs fs {};
  if (::statvfs(".", &fs) != 0) fail(errno == ENOENT ? failure::PathNotFound : failureFromErrno(errno));
  const unsigned long long blocks = fs.f_bavail, blockSize = fs.f_frsize;
  if (blockSize != 0 && blocks > static_cast<unsigned long long>(LLONG_MAX) / blockSize)
    return LLONG_MAX;
  return static_cast<long long>(blocks * blockSize);
}

CommandOutcome Dos::runCommand(std::string_view commandLine) {
  if (commandLine.size() > MaxCommandLine) fail(failure::IllegalFunctionCall);
  // A command line ends at its first CR, as DOS's did; a NUL could not reach a program's
  // arguments anyway, so it ends the line too rather than cutting one argument silently.
  const std::string line =
      hostName(commandLine.substr(0, commandLine.find_first_of(std::string_view("\r\n\0", 3))));
  machine_.trace("command " + line);
  return CommandInterpreter(machine_).run(line);
}

}  // namespace pc
