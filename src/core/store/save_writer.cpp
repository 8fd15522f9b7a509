/*
 * Funnels save requests into one worker loop that keeps only the latest. submit() stores the save
 * and a promise under the mutex and starts the loop if none is running; the loop takes both, runs
 * the save unlocked and answers the promises it took. The state is shared with the worker, and
 * waitForIdle() sleeps until the loop has drained it.
 */
#include "store/save_writer.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace quenra {

struct SaveWriter::State {
    std::mutex mutex;
    std::condition_variable idle;
    bool running = false;
    Save pending;
    std::vector<std::shared_ptr<QPromise<bool>>> waiting;
    QString lastError;
};

SaveWriter::SaveWriter() : m_state(std::make_shared<State>()), m_pool(std::make_unique<QThreadPool>()) {
    m_pool->setMaxThreadCount(1);
}

SaveWriter::~SaveWriter() {
    waitForIdle();
    // The loop reports idle just before its task returns; this waits for the task itself to end.
    m_pool->waitForDone();
}

QFuture<bool> SaveWriter::submit(Save save) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    std::shared_ptr<State> state = m_state;
    std::unique_lock lock(state->mutex);
    // If B and then C arrive while A runs, C replaces B, but both promises stay in waiting and get
    // C's result.
    state->pending = std::move(save);
    state->waiting.push_back(std::move(promise));
    if (state->running)
        return future;
    state->running = true;
    lock.unlock();
    // The pool holds a single thread, so two writes of the file can never overlap.
    (void)QtConcurrent::run(m_pool.get(), [state] {
        std::unique_lock lk(state->mutex);
        while (state->pending) {
            Save save = std::move(state->pending);
            // A moved-from function has an unspecified state, so it is emptied explicitly for the
            // loop condition.
            state->pending = nullptr;
            auto promises = std::move(state->waiting);
            state->waiting.clear();
            lk.unlock();
            const QString error = save();
            lk.lock();
            // Set before the promises finish, so whoever reacts to a failure finds its text
            // already there.
            state->lastError = error;
            for (auto &p : promises) {
                p->addResult(error.isEmpty());
                p->finish();
            }
        }
        // Cleared under the same lock that found pending empty, so a submit() either is seen by
        // this loop or starts a new one.
        state->running = false;
        state->idle.notify_all();
    });
    return future;
}

void SaveWriter::waitForIdle() {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return !m_state->running; });
}

QString SaveWriter::lastError() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lastError;
}

} // namespace quenra
