#pragma once

// Conversions between Qt paths and the backends' native paths.

#include "fs/native_path.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace quenra::fs {

// How the file system compares names: without regard to case on Windows.
inline constexpr Qt::CaseSensitivity kPathCase =
#ifdef _WIN32
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

inline NativeString toNative(const QString &path) {
#ifdef _WIN32
    return QDir::toNativeSeparators(path).toStdWString();
#else
    const QByteArray bytes = QFile::encodeName(path);
    return NativeString(bytes.constData(), size_t(bytes.size()));
#endif
}

inline QString fromNative(NativeStringView path) {
#ifdef _WIN32
    return QString::fromWCharArray(path.data(), qsizetype(path.size()));
#else
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
#endif
}

} // namespace quenra::fs
