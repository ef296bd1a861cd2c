#include "platform/mmtime/mm_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

std::uint64_t steadyMilliseconds()
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

// The clock is the steady clock's milliseconds in 32 bits: a reading falls between two
// readings of the steady clock taken around it, counted modulo 2^32.
TEST(MillisecondClock, IsTheSteadyClockInMillisecondsWrappedTo32Bits)
{
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t before = steadyMilliseconds();
        const std::uint32_t reading = mmtime::timeGetTime();
        const std::uint64_t after = steadyMilliseconds();
        ASSERT_LE(std::uint32_t(reading - std::uint32_t(before)), after - before) << i;
    }
}

} // namespace
