#pragma once

// Small helpers for fixture trees made inside a QTemporaryDir.

#include <QByteArray>
#include <QString>

namespace quenra::test {

// Writes a file with the given number of bytes (or content), making missing folders.
void writeFile(const QString &path, qint64 size);
void writeFile(const QString &path, const QByteArray &content);
void makeDir(const QString &path);
bool makeLink(const QString &target, const QString &link);
QByteArray readAll(const QString &path);

// Makes a folder unlistable for this whole process while it lives: clears the folder's
// permissions and, when running as root (whom permissions do not stop), switches the
// effective user to "nobody" until destroyed. The folders above it must be traversable by
// others. POSIX only; active() is false where it could not be arranged.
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
    bool m_droppedRoot = false;
};

} // namespace quenra::test
