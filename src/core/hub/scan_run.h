#pragma once

// The one way a stoppable feature runs a scan. The service's blocking producer runs on a worker
// thread and hands each result to a sink; the hub takes results on the GUI thread one by one.
// A run number and the service's cancel flag guard every result: a run that a newer run
// superseded or that was stopped adds nothing, even when its walk is stuck in a long step and
// misses the cancel flag, or its result was already on its way.

#include "fs/cancellable.h"
#include "hub/scan_state.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace quenra {

// The run bookkeeping of one feature, shared with its worker thread.
class RunSlot {
public:
    quint64 begin() { return m_current.fetch_add(1) + 1; }
    bool isCurrent(quint64 run) const { return m_current.load() == run; }
    quint64 current() const { return m_current.load(); }

private:
    std::atomic<quint64> m_current{0};
};

// Hands one result to the hub; false once the run has been superseded (the producer stops).
template <class Item>
using Sink = std::function<bool(Item)>;

template <class Item>
struct ScanRun {
    Cancellable *service = nullptr;
    ScanState *state = nullptr;
    RunSlot *slot = nullptr;
    std::function<void()> clear;                          // old results, progress maps
    std::function<void(const Sink<Item> &)> produce;      // blocking, off the GUI thread
    std::function<void(Item &&)> take;                    // append one result
    std::function<void()> finish;                         // closing work, may be empty
    // When set, the run first checks root and, if it is no folder, ends at once with the reason
    // here instead of finding nothing; cleared when the root is fine.
    QString *rootError = nullptr;
    QString root;
};

} // namespace quenra
