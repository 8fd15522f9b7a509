#include "store/save_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace quenra {

struct SaveWriter::State {
    QString path;
    std::mutex mutex;
    std::condition_variable idle;
    bool running = false;
    bool hasPending = false;
    QByteArray pending;
    std::vector<std::shared_ptr<QPromise<bool>>> waiting;
    QString lastError;
};

SaveWriter::SaveWriter(QString path)
    : m_state(std::make_shared<State>()), m_pool(std::make_unique<QThreadPool>()) {
    m_state->path = std::move(path);
    m_pool->setMaxThreadCount(1);
}

SaveWriter::~SaveWriter() {
    waitForIdle();
    m_pool->waitForDone();
}

QString SaveWriter::writeAtomically(const QString &path, const QByteArray &document) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(document) != document.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QFuture<bool> SaveWriter::write(QByteArray document) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    std::shared_ptr<State> state = m_state;
    std::unique_lock lock(state->mutex);
    state->pending = std::move(document);
    state->hasPending = true;
    state->waiting.push_back(std::move(promise));
    if (state->running)
        return future;
    state->running = true;
    lock.unlock();
    // The pool holds a single thread, so two writes of the file can never overlap.
    (void)QtConcurrent::run(m_pool.get(), [state] {
        std::unique_lock lk(state->mutex);
        while (state->hasPending) {
            QByteArray doc = std::move(state->pending);
            state->hasPending = false;
            auto promises = std::move(state->waiting);
            state->waiting.clear();
            lk.unlock();
            const QString error = writeAtomically(state->path, doc);
            lk.lock();
            state->lastError = error;
            for (auto &p : promises) {
                p->addResult(error.isEmpty());
                p->finish();
            }
        }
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
