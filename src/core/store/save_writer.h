#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

namespace quenra {

// Runs saves on a background thread, one at a time. A save handed in while another runs waits;
// a newer one replaces it (each save carries everything the ones before it did), so the newest
// always runs and none is wasted on what is already out of date. Each request's future reports
// whether a save at least as new as its own succeeded.
class SaveWriter {
public:
    // Runs on the writer's thread; returns the error text, empty on success.
    using Save = std::function<QString()>;

    SaveWriter();
    ~SaveWriter(); // waits until the newest save has run

    QFuture<bool> submit(Save save);
    void waitForIdle();
    QString lastError() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace quenra
