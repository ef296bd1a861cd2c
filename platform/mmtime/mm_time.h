#pragma once

#include <cstdint>

// The system's millisecond clock: milliseconds since some moment before the program started,
// as a 32-bit count that wraps to 0 after about 49.7 days. It never goes back and is not
// moved by changes of the wall clock, so the difference of two readings, taken as an unsigned
// 32-bit difference, is the time between them also across the wrap.
namespace mmtime {

std::uint32_t timeGetTime();

} // namespace mmtime
