#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenra::test {

void writeFile(const QString &path, qint64 size) {
    writeFile(path, QByteArray(size, 'x'));
}

void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

void makeDir(const QString &path) {
    QDir().mkpath(path);
}

bool makeLink(const QString &target, const QString &link) {
    return QFile::link(target, link);
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

UnreadableFolder::UnreadableFolder(const QString &folder) : m_folder(folder) {
#ifndef _WIN32
    if (::chmod(QFile::encodeName(folder).constData(), 0) != 0)
        return;
    if (::geteuid() == 0) {
        if (::seteuid(65534) != 0)
            return;
        m_droppedRoot = true;
    }
    m_active = true;
#endif
}

UnreadableFolder::~UnreadableFolder() {
#ifndef _WIN32
    if (m_droppedRoot && ::seteuid(0) != 0)
        qFatal("could not return to the root user");
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
#endif
}

} // namespace quenra::test
