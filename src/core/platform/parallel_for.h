#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace quenra::platform {

// Runs task(i, slot) for every i in [0, count) on up to maxThreads threads, the calling one
// included, and returns when all are done; slot (below maxThreads) tells a task which of the
// per-thread buffers is its own. Stops taking new tasks once cancel (when given) is set.
inline void parallelFor(std::size_t count, std::size_t maxThreads, const std::atomic<bool> *cancel,
                        const std::function<void(std::size_t, std::size_t)> &task) {
    std::atomic<std::size_t> next{0};
    const auto run = [&](std::size_t slot) {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            task(i, slot);
        }
    };
    const std::size_t threads = std::min(count, std::max<std::size_t>(1, maxThreads));
    std::vector<std::jthread> helpers;
    for (std::size_t slot = 1; slot < threads; ++slot)
        helpers.emplace_back(run, slot);
    run(0);
}

// One thread per core, at least one.
inline std::size_t coreCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace quenra::platform
