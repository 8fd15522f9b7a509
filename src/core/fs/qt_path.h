#pragma once

// Conversions between Qt paths and the backends' native paths.

#include "fs/native_path.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <optional>

namespace quenra::fs {

// How the file system compares names: without regard to case on Windows.
inline constexpr Qt::CaseSensitivity kPathCase =
#ifdef _WIN32
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

#ifdef _WIN32
inline NativeString toNative(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

inline QString fromNative(NativeStringView path) {
    return QString::fromWCharArray(path.data(), qsizetype(path.size()));
}
#else
// A POSIX name is bytes, not always UTF-8. Each byte that is not part of valid UTF-8 is carried
// as the lone surrogate U+DC00 + byte (as Python's surrogateescape does), which no UTF-8 text
// can hold, so that every name survives the trip through a QString and back unchanged.
NativeString toNative(const QString &path);
QString fromNative(NativeStringView path);
#endif

// Whether text carries bytes of a name that are not UTF-8 (a lone surrogate), which Qt's own
// file classes cannot name.
bool holdsRawBytes(const QString &text);

// A text in a form that survives another program's command line whole: printable ASCII stays
// as it is, except '%', and every other UTF-16 unit, '%' included, is written "%XXXX" (four hex
// digits). A command line is text encoded as UTF-8 on POSIX, which has no room for the lone
// surrogates that carry a name's bytes that are not UTF-8; this form has.
QString toArgumentForm(const QString &text);
// The text toArgumentForm made, or nothing when form is not one it makes.
std::optional<QString> fromArgumentForm(const QString &form);

} // namespace quenra::fs
