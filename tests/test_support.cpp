#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quenra::test {

void writeFile(const QString &path, qint64 size) { writeFile(path, QByteArray(size, 'x')); }

void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

void makeDir(const QString &path) { QDir().mkpath(path); }

bool makeLink(const QString &target, const QString &link) { return QFile::link(target, link); }

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace quenra::test
