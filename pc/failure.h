// A failure of the PC or of DOS, carried by its failure number, the way the programs' runtime
// reported them ("File not found" is 53). Every layer raises these; each program catches them
// where it handles failures.
#pragma once

#include <exception>
#include <string>

namespace pc {

struct Failure : std::exception {
  explicit Failure(int failureNumber);
  const char* what() const noexcept override;

  int number;

 private:
  std::string message_;
};

[[noreturn]] void fail(int failureNumber);

// The standard text of a failure number; "Unprintable error" for a number without one.
const char* failureText(int failureNumber);

namespace failure {
constexpr int IllegalFunctionCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int OutOfStringSpace = 14;
constexpr int BadFileNameOrNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIoError = 57;
constexpr int DiskFull = 61;
constexpr int InputPastEndOfFile = 62;
constexpr int BadFileName = 64;
constexpr int TooManyFiles = 67;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int DiskMediaError = 72;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
}  // namespace failure

// The failure number of a POSIX errno value, as DOS would have reported it.
int failureFromErrno(int errnoValue);

}  // namespace pc
