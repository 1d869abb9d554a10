// The waits every program shares: for a key, for Enter, and the timed pauses that read the
// clock. Each says whether the music is polled while it waits and whether the key it ends on is
// taken or left for the next reader, because the screens differ in both.
#pragma once

#include <string>

namespace pc {

class Machine;

// Reads keys until one comes and returns it (taken).
std::string waitForKey(Machine& machine);
// The same, polling the music after every read, the one that found the key too.
std::string waitForKeyPollingMusic(Machine& machine);
// Waits until a key is pending and leaves it in the keyboard buffer: the next read receives it,
// after the program's end the program that started it.
void waitForKeyPending(Machine& machine);
// Waits for a key and drops it; input that has ended ends the wait quietly, and the caller
// learns of it at its next read.
void waitForKeyUnlessInputEnded(Machine& machine);

// Reads keys until Enter; every other key is dropped.
void waitForEnter(Machine& machine);
// The same, polling the music after every read that was not Enter.
void waitForEnterPollingMusic(Machine& machine);

// The seconds from one clock reading to a later one. The clock counts from midnight, so a
// reading below the first belongs to the next day.
double secondsBetween(double earlier, double later);
// Reads the clock until `seconds` have passed since the first reading, across midnight too.
void pauseFor(Machine& machine, double seconds);
// The same, ended early by a key, which stays pending; input at its end lets it last its time.
void pauseForOrUntilKey(Machine& machine, double seconds);

}  // namespace pc
