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

} // namespace quenra::test
