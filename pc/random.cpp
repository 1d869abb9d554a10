#include <cstring>

#include "pc/machine.h"

namespace pc {

// A 24-bit linear congruential generator, the kind the old BASIC runtimes used: small, fast and
// the same draws for the same seed on every machine. The multiplier - 1 is a multiple of 4 and the
// increment is odd, so every one of the 2^24 states comes round once per period.
namespace {
constexpr uint32_t Multiplier = 0xFD43FD;
constexpr uint32_t Increment = 0xC39EC3;
constexpr uint32_t StateMask = 0xFFFFFF;
}  // namespace

void Random::seed(double seconds) {
  // Fold every bit of the reading into the state, so that readings a fraction of a second apart
  // start different sequences.
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seconds, "double is 64 bits");
  std::memcpy(&bits, &seconds, sizeof bits);
  uint64_t folded = bits ^ (bits >> 24) ^ (bits >> 48);
  state_ = static_cast<uint32_t>(folded) & StateMask;
}

float Random::next() {
  state_ = (state_ * Multiplier + Increment) & StateMask;
  // A 24-bit value divided by 2^24 is exact in a float and always below 1.
  return static_cast<float>(state_) / static_cast<float>(StateMask + 1);
}

}  // namespace pc
