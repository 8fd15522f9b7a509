#include "store/data_file.h"

#include "fs/content_reader.h"
#include "fs/qt_path.h"
#include "platform/lock_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

namespace quenra {

namespace {

// How long a save waits for another process's save to end.
constexpr int kLockWaitMs = 10000;

// Windows refuses to put a new file in place of one another process has open, even for a
// moment's read (another instance loading the data): the save is tried again for about a second.
#ifdef _WIN32
constexpr int kReplaceTries = 50;
#else
constexpr int kReplaceTries = 1;
#endif
constexpr int kReplaceRetryMs = 20;

// One try at writing document beside path and putting it in its place; replaceRefused tells
// that all was written and only the last step was refused.
QString writeOnce(const QString &path, const QByteArray &document, bool &replaceRefused) {
    // Unbuffered, and a short write is followed by another: the system tells why a write
    // failed (a full disk, say) only on the call that writes nothing. A buffered write fails at
    // the commit, where the reason is lost.
    replaceRefused = false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 written = 0;
    while (written < document.size()) {
        const qint64 n = file.write(document.constData() + written, document.size() - written);
        if (n <= 0) {
            const QString error = file.errorString();
            file.cancelWriting();
            return error;
        }
        written += n;
    }
    if (!file.commit()) {
        replaceRefused = file.error() == QFileDevice::RenameError;
        return file.errorString();
    }
    return {};
}

// QLockFile says only that it could not make its file; writing one the same way tells why (a
// full disk, a folder without write access), as the system words it.
QString whyNoLockFile(const QString &lockPath) {
    QFile probe(lockPath + QStringLiteral(".probe"));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return probe.errorString();
    const QString error = probe.write(QByteArray(256, '\n')) == 256 ? QString() : probe.errorString();
    probe.remove();
    return error.isEmpty() ? QStringLiteral("cannot make %1").arg(lockPath) : error;
}

} // namespace

DataFile::Contents DataFile::read() const {
    Contents out;
    ContentReader reader;
    std::string bytes;
    if (!reader.open(fs::toNative(m_path))) {
        if (!reader.missing())
            out.error = QString::fromStdString(reader.failure());
        out.found = !reader.missing();
        return out;
    }
    out.found = true;
    if (!reader.readRest(bytes))
        out.error = QString::fromStdString(reader.failure());
    else
        out.bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
    return out;
}

QString DataFile::unreadableText(const QString &reason) const {
    return QStringLiteral("Cannot read the data file %1: %2. Nothing is saved until the file can be "
                          "read or is moved away.")
        .arg(m_path, reason);
}

QString DataFile::damagedText(const QString &reason) const {
    return QStringLiteral("The data file %1 is damaged and could not be copied aside: %2. Nothing is "
                          "saved until space is freed or the file is moved away.")
        .arg(m_path, reason);
}

QString DataFile::keepAside(const QByteArray &bytes) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    {
        std::lock_guard lock(m_mutex);
        if (!m_keptPath.isEmpty() && digest == m_keptDigest)
            return {};
    }
    const QString base = m_path + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFile::exists(target); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    const QString error = writeAtomically(target, bytes);
    if (!error.isEmpty())
        return error;
    std::lock_guard lock(m_mutex);
    m_keptDigest = digest;
    m_keptPath = target;
    return {};
}

QString DataFile::keptAsidePath() const {
    std::lock_guard lock(m_mutex);
    return m_keptPath;
}

QString DataFile::merge(const std::vector<DocumentChange> &changes, Json *merged) {
    const QString lockPath = m_path + QStringLiteral(".lock");
    // Something else in the lock's place (a folder) never goes away by waiting.
    if (const QFileInfo there(lockPath); there.exists() && !there.isFile())
        return QStringLiteral("Cannot write the data file %1: %1.lock is not a lock file").arg(m_path);
    QLockFile lock(lockPath);
    // A lock without an owner (its writer killed before writing one) is taken over at once
    // rather than after QLockFile's half a minute.
    bool locked = lock.tryLock(0);
    for (QElapsedTimer waited; !locked && lock.error() == QLockFile::LockFailedError;) {
        if (!waited.isValid())
            waited.start();
        if (waited.elapsed() >= kLockWaitMs)
            break;
        platform::removeOwnerlessLock(lockPath);
        locked = lock.tryLock(50);
    }
    if (!locked) {
        if (lock.error() == QLockFile::LockFailedError)
            return QStringLiteral("Cannot write the data file %1: another program holds %1.lock").arg(m_path);
        return QStringLiteral("Cannot write the data file %1: %2").arg(m_path, whyNoLockFile(lockPath));
    }
    const Contents disk = read();
    if (!disk.error.isEmpty())
        return unreadableText(disk.error);
    Json document = defaultDocument();
    if (disk.found) {
        LoadedDocument loaded = loadDocument(disk.bytes);
        if (loaded.damaged) {
            const QString error = keepAside(disk.bytes);
            if (!error.isEmpty())
                return damagedText(error);
        }
        document = std::move(loaded.document);
    }
    std::uint64_t newest = m_written;
    for (const DocumentChange &change : changes) {
        if (change.seq <= m_written)
            continue;
        applyChange(document, change);
        newest = std::max(newest, change.seq);
    }
    const QString error = writeAtomically(m_path, serialiseDocument(document));
    if (!error.isEmpty())
        return QStringLiteral("Cannot write the data file %1: %2").arg(m_path, error);
    m_written = newest;
    *merged = std::move(document);
    return {};
}

QString DataFile::writeAtomically(const QString &path, const QByteArray &document) {
    QString error;
    bool replaceRefused = true;
    for (int tries = 0; replaceRefused && tries < kReplaceTries; ++tries) {
        if (tries > 0)
            QThread::msleep(kReplaceRetryMs);
        error = writeOnce(path, document, replaceRefused);
    }
    return error;
}

} // namespace quenra
