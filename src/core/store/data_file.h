#pragma once

#include "store/data_document.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

namespace quenra {

// The data file on disk, which every process using the data folder shares. A save holds a lock
// file beside it while it reads what is there, applies this process's changes and writes the
// result, so that two writers never lose each other's records. A damaged file is copied aside
// before anything is written over it; while that copy cannot be made, nothing is.
class DataFile {
public:
    explicit DataFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    struct Contents {
        bool found = false; // false: nothing at the path
        QByteArray bytes;
        QString error; // why what is there cannot be read; empty when it was read
    };
    // Reads the file without following a link and refuses anything but a regular file, so that
    // a FIFO put in its place cannot make the program wait.
    Contents read() const;

    // What the user is told when the file cannot be read, or is damaged and cannot be copied
    // aside; until that changes nothing is saved.
    QString unreadableText(const QString &reason) const;
    QString damagedText(const QString &reason) const;

    // Copies damaged file bytes to a new file beside it, unless these bytes were kept already.
    // Returns the reason when the copy could not be made; empty otherwise.
    QString keepAside(const QByteArray &bytes);
    QString keptAsidePath() const;

    // Under the lock: reads the file (a missing one counts as the default document), applies the
    // changes not yet written by this object and writes the result atomically. On success
    // merged holds the document written and the text is empty; otherwise it says what failed.
    QString merge(const std::vector<DocumentChange> &changes, Json *merged);

    // Writes document to path atomically (temporary file, then replace); returns the reason
    // of a failure as the system words it, empty on success.
    static QString writeAtomically(const QString &path, const QByteArray &document);

private:
    QString m_path;
    mutable std::mutex m_mutex;
    QByteArray m_keptDigest; // of the bytes last copied aside
    QString m_keptPath;
    std::uint64_t m_written = 0; // the newest change that reached the file
};

} // namespace quenra
