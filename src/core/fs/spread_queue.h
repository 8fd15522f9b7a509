#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quenra::fs {

// The folders a spread walk has still to list, shared by its threads: each takes the deepest
// folder waiting, lists it and hands back the subfolders it found. The walk ends when no folder
// waits and no thread is listing, or early when it is stopped: by a cancel, a visitor's Stop, or
// the first exception a thread meets, which run() throws again on the calling thread.
template <typename Job> class SpreadQueue {
public:
    // first in the order they are to be taken.
    explicit SpreadQueue(std::vector<Job> first) {
        for (auto it = first.rbegin(); it != first.rend(); ++it)
            m_jobs.push_back(std::move(*it));
    }

    // Calls thread(t) on threads threads, the calling one as t = 0, and returns when all are done.
    // thread is expected to call drain(); what it throws stops the walk.
    template <typename Thread> void run(std::size_t threads, Thread thread) {
        const auto guarded = [this, &thread](std::size_t t) {
            try {
                thread(t);
            } catch (...) {
                keepError(std::current_exception());
            }
        };
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(guarded, t);
        guarded(0);
        for (std::jthread &helper : helpers)
            helper.join();
        if (m_error)
            std::rethrow_exception(m_error);
    }

    // Takes folders until none is left: list(job, found) lists one, putting the subfolders to
    // walk into found in their listing order.
    template <typename List> void drain(List &&list) {
        std::vector<Job> found;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_jobs.empty() || m_busy == 0; });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.back());
                m_jobs.pop_back();
                ++m_busy;
            }
            found.clear();
            try {
                if (!stopped())
                    list(job, found);
            } catch (...) {
                keepError(std::current_exception());
                found.clear();
            }
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
                if (stopped())
                    m_jobs.clear();
                else // reversed, so that the first subfolder is taken first
                    for (auto it = found.rbegin(); it != found.rend(); ++it)
                        m_jobs.push_back(std::move(*it));
            }
            m_wake.notify_all();
        }
    }

    void stop() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }

    // True once the walk is to end; a cancel seen by one thread ends it for all.
    bool ending(const std::atomic<bool> *cancel) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            stop();
        return stopped();
    }

private:
    void keepError(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::move(error);
        stop();
    }

    std::atomic<bool> m_stop{false};
    std::exception_ptr m_error; // the first a thread threw; guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_jobs; // taken from the back: deepest first
    int m_busy = 0;          // threads listing a folder now
};

} // namespace quenra::fs
