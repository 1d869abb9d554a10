/*
 * Turns failure numbers into thrown exceptions with a ready message, and errno values into those
 * numbers. A failed system call's errno goes through failureFromErrno to fail, whose Failure looks
 * up its own text.
 */
#include "pc/failure.h"

#include <cerrno>

namespace pc {

// Built once here, so what() needs no allocation: 53 gives "File not found (53)".
Failure::Failure(int failureNumber)
    : number(failureNumber),
      message_(std::string(failureText(failureNumber)) + " (" + std::to_string(failureNumber) + ")") {}

// The pointer lives only as long as this Failure.
const char* Failure::what() const noexcept { return message_.c_str(); }

void fail(int failureNumber) { throw Failure(failureNumber); }

// Never null, which the constructor's std::string relies on.
const char* failureText(int failureNumber) {
  switch (failureNumber) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 14: return "Out of string space";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

int failureFromErrno(int e) {
  switch (e) {
    // ENOENT can also mean a missing directory; matchingEntries therefore picks PathNotFound
    // itself before calling here.
    case ENOENT: return failure::FileNotFound;
    case ENOTDIR: return failure::PathNotFound;
    case EACCES:
    case EROFS:
    case EPERM: return failure::PermissionDenied;
    case ENOSPC:
    // Reached by oversized writes because installExitCleanup ignores SIGXFSZ.
    case EFBIG:
    case EDQUOT: return failure::DiskFull;
    case EMFILE:
    case ENFILE: return failure::TooManyFiles;
    case ENAMETOOLONG: return failure::BadFileName;
    case EISDIR: return failure::PathFileAccessError;
    case EINVAL: return failure::BadFileName;
    case ENOMEM: return failure::OutOfMemory;
    // Even 0 lands here, so call only after a failure.
    default: return failure::DeviceIoError;
  }
}

}  // namespace pc
