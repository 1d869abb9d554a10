// The one monotonic clock of the real host: seconds that never go back, and sleeping until one.
#pragma once

namespace pc {

double monotonicSeconds();
void sleepUntilMonotonic(double seconds);

}  // namespace pc
