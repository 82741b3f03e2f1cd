#pragma once
// Shell-level system queries the engine reads from every layer: the monotonic clock
// (seconds counted from its first call, replaceable in tests) and the processor count.

typedef double (*MonotonicClockFunction)();

// Seconds from the system's monotonic clock, counted from the first call (which answers 0).
double GetMonotonicSeconds();
// A test seam over the system clock: installs another time source; null restores it.
void SetMonotonicClock(MonotonicClockFunction clock);
MonotonicClockFunction GetMonotonicClock();

// Processors this process may run on (at least 1).
int GetProcessorCount();
