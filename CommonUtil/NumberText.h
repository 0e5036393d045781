#pragma once
// Numbers to fixed-form text and back: the power of ten of a unit text, UTC
// time stamps, zero-padded decimals and the performance-counter rate.
#include <cstdint>
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"

// Ticks of the performance counter per millisecond, computed at load.
ZYL_EXPORT_C int64_t TicksPerMillisecond;

// The magnitude of the non-positive exponent of a unit text such as
// "10^-6m^1" (6) or "10^0s^1" (0); base is "m" or "s". Any other form
// raises an assertion.
int NegativePower(std::wstring unit, const char* base);

// "YYYY-MM-DDThh:mm:ss+00:00" for seconds since 1970-01-01 00:00:00 UTC.
// A negative time or a year outside 1000-9999 raises an assertion.
std::string ToUtcW3CTimeString(int64_t seconds);

// The decimal text of value, zero-padded to width characters; a longer text
// raises an assertion. The zeros of a negative value follow its sign.
std::string ToStringWith0Padding(int value, int width);

int64_t GetTicksPerMillisecond();
