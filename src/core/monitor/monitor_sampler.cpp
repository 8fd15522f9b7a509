/*
 * Turns two cumulative tick readings into a load percentage: 400 ticks elapsed, 300 of them idle,
 * give (400 - 300) / 400 = 25.
 */
#include "monitor/monitor_sampler.h"

#include <algorithm>

namespace quenra::monitor {

double loadBetween(const CpuTimes &before, const CpuTimes &after) {
    if (after.total <= before.total)
        return -1.0;
    const double total = double(after.total - before.total);
    const double idle = after.idle >= before.idle ? double(after.idle - before.idle) : 0.0;
    return std::clamp((total - idle) / total * 100.0, 0.0, 100.0);
}

} // namespace quenra::monitor
