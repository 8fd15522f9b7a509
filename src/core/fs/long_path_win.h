#pragma once

// Windows only: the form of a path that the system opens without the MAX_PATH limit. Included by
// the *_win.cpp backends alone.

#include "fs/native_path.h"

#include <windows.h>

namespace quenra::fs {

inline bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// True for "\\?\...", "\\.\..." and "\??\...": forms the system takes literally.
inline bool hasDevicePrefix(NativeStringView path) {
    return path.size() >= 4 && isSeparator(path[0]) && (isSeparator(path[1]) || path[1] == L'?') &&
           (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]);
}

// Drops trailing separators, keeping the one of a drive root ("C:\") or a bare "\".
inline NativeString trimTrailingSeparators(NativeStringView path) {
    NativeString out(path);
    while (out.size() > 1 && isSeparator(out.back()) && !(out.size() == 3 && out[1] == L':'))
        out.pop_back();
    return out;
}

// "C:\a" -> "\\?\C:\a", "\\server\share" -> "\\?\UNC\server\share"; relative paths are made
// absolute first. A path that already carries a device prefix is returned unchanged. The result
// keeps a trailing separator exactly when the input has one, so suffixes can be appended to both.
inline NativeString longPathForm(const NativeString &path) {
    if (path.empty() || hasDevicePrefix(path))
        return path;
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    NativeString full(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return path;
    full.resize(written);
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\')
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 2 && full[1] == L':')
        return L"\\\\?\\" + full;
    return full;
}

} // namespace quenra::fs
