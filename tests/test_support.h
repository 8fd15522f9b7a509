#pragma once

// Small helpers for fixture trees made inside a QTemporaryDir.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>

#include <memory>

namespace quenra::test {

// Runs the event loop until future is finished (or the limit passes) and returns its result;
// a future that never finishes gives a default value, which the caller's checks then catch.
template <class T> T awaitFuture(QFuture<T> future, int limitMs = 30000) {
    QDeadlineTimer deadline(limitMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!future.isFinished()) {
        qWarning("future did not finish in %d ms", limitMs);
        return T{};
    }
    return future.result();
}

// How a line of text the programs write ends: the C runtime writes "\r\n" on Windows.
#ifdef _WIN32
inline const QString kLineEnd = QStringLiteral("\r\n");
#else
inline const QString kLineEnd = QStringLiteral("\n");
#endif

// Writes a file with the given number of bytes (or content), making missing folders.
void writeFile(const QString &path, qint64 size);
void writeFile(const QString &path, const QByteArray &content);
void makeDir(const QString &path);
// Dates every file below folder that many days back.
void age(const QString &folder, int days);
bool makeLink(const QString &target, const QString &link);
// Gives the file existing a second name, link; false where the file system refuses.
bool makeHardLink(const QString &existing, const QString &link);
// Why this system makes no symbolic links for the tests, or nullptr where it does.
const char *whyNoLinks();
inline bool canMakeLinks() {
    return !whyNoLinks();
}
QByteArray readAll(const QString &path);
// True when the tests run under wine rather than on Windows or Linux.
bool underWine();
// What the regular files at or below path occupy on disk, found without the walker under test:
// each file's allocation as its status gives it, a hard-linked file once and only when every one
// of its links lies below path (a link left elsewhere keeps the data). Links are never followed
// or counted; a missing path gives 0.
qint64 bytesOnDisk(const QString &path);
// A file of the given length that takes no disk space beyond content, written at its start
// (the rest is a hole where the file system makes one).
bool writeSparse(const QString &path, qint64 length, const QByteArray &content = {});
// A file of the given length whose bytes are held on disk without the time it takes to write
// them: the blocks are reserved (Linux), or the length set, which Windows allocates. False where
// the file system reserves nothing.
bool writeReserved(const QString &path, qint64 length);
// size bytes of seeded noise: the same seed gives the same bytes.
QByteArray noise(qint64 size, quint32 seed);

// While alive, the process acts as an unprivileged user, so that permission bits mean
// something even when the tests run as root. Fixtures must be readable by others.
class DropPrivileges {
public:
    DropPrivileges();
    ~DropPrivileges();
    DropPrivileges(const DropPrivileges &) = delete;
    DropPrivileges &operator=(const DropPrivileges &) = delete;

    bool dropped() const { return m_dropped; }

private:
    bool m_dropped = false;
};

// Makes a folder unlistable while it lives: clears its permissions and, when running as root
// (whom permissions do not stop), acts as an unprivileged user until destroyed. The folders
// above it must be traversable by others. POSIX only; active() is false where it could not be
// arranged.
class UnreadableFolder {
public:
    explicit UnreadableFolder(const QString &folder);
    ~UnreadableFolder();
    UnreadableFolder(const UnreadableFolder &) = delete;
    UnreadableFolder &operator=(const UnreadableFolder &) = delete;
    bool active() const { return m_active; }

private:
    QString m_folder;
    bool m_active = false;
    std::unique_ptr<DropPrivileges> m_unprivileged;
};

// Sets an environment variable for the lifetime of the object, then restores it.
class EnvGuard {
public:
    EnvGuard(const char *name, const QByteArray &value, bool unset = false);
    ~EnvGuard();

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace quenra::test

// Makes a symbolic link the test needs, or skips the test where the system makes none.
#define QUENRA_LINK_OR_SKIP(target, link)                                                                    \
    do {                                                                                                     \
        if (const char *why = quenra::test::whyNoLinks())                                                    \
            QSKIP(why);                                                                                      \
        QVERIFY(quenra::test::makeLink(target, link));                                                       \
    } while (false)

// The tests lock a file or folder against reading or writing with permission bits; on Windows
// that takes an access list, which wine does not enforce.
#ifdef _WIN32
#define QUENRA_SKIP_WITHOUT_PERMISSIONS()                                                                    \
    QSKIP("wine: access lists that would lock a file or folder are not enforced")
#else
#define QUENRA_SKIP_WITHOUT_PERMISSIONS() static_cast<void>(0)
#endif
