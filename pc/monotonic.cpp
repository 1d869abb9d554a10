/*
 * Reads CLOCK_MONOTONIC as seconds in a double and sleeps until a time on that same scale,
 * returning at once if it has passed.
 */
#include "pc/monotonic.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace pc {

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleepUntilMonotonic(double seconds) {
  if (monotonicSeconds() >= seconds) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(std::floor(seconds));
  ts.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
  // The deadline is absolute, so resuming after a signal does not lengthen the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace pc
