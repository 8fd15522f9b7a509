#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>

class QThreadPool;

namespace quenra {

// Writes whole documents to one file from a background thread, one write at a time and
// atomically (temporary file, then replace). A document handed in while a write runs waits;
// a newer one replaces it, so the newest always reaches the disk and no write is wasted on a
// document that is already out of date. Each request's future reports whether a document at
// least as new as its own was written.
class SaveWriter {
public:
    explicit SaveWriter(QString path);
    ~SaveWriter(); // waits until the newest document is on disk

    QFuture<bool> write(QByteArray document);
    void waitForIdle();
    QString lastError() const;

    // Writes document synchronously and atomically; returns an error text, empty on success.
    static QString writeAtomically(const QString &path, const QByteArray &document);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace quenra
