#pragma once

#include <atomic>

namespace quenra {

// The cancel flag every stoppable service carries. The hub sets it from the GUI thread; the
// walk reads it before every entry on a worker thread.
class Cancellable {
public:
    void cancel() { _cancelled.store(true); }
    void reset() { _cancelled.store(false); }
    bool isCancelled() const { return _cancelled.load(std::memory_order_relaxed); }
    const std::atomic<bool> *cancelFlag() const { return &_cancelled; }

protected:
    std::atomic<bool> _cancelled{false};
};

} // namespace quenra
