#include "platform/mmtime/mm_time.h"

#include <chrono>

namespace mmtime {

std::uint32_t timeGetTime()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Only the low 32 bits are kept: the count wraps, as callers expect.
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace mmtime
