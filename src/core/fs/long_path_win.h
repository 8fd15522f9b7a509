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

// The "\\?\" form of a path taken from a listing, used exactly as given: unlike longPathForm,
// which asks the system to normalise it, no trailing dot or blank is dropped, so "weird.\x"
// never turns into "weird\x". Separators are unified, repeated ones collapsed, and "." and ".."
// components resolved by their text. A relative or drive-relative path can only be placed by
// the system, and goes through longPathForm.
inline NativeString verbatimLongPathForm(const NativeString &path) {
    if (path.empty() || hasDevicePrefix(path))
        return path;
    const bool unc = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    const bool drive = path.size() >= 3 && path[1] == L':' && isSeparator(path[2]);
    if (!unc && !drive)
        return longPathForm(path);
    NativeString out = unc ? NativeString(L"\\\\?\\UNC") : L"\\\\?\\" + path.substr(0, 2);
    const std::size_t rootLength = out.size();
    const std::size_t fixed = unc ? 2 : 0; // a share's server and name are never dropped by ".."
    std::size_t components = 0;
    for (std::size_t pos = unc ? 2 : 3; pos <= path.size();) {
        std::size_t end = pos;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const NativeStringView name(path.data() + pos, end - pos);
        if (name == L".." && components > fixed) {
            out.resize(out.find_last_of(L'\\'));
            --components;
        } else if (!name.empty() && name != L"." && name != L"..") {
            out.push_back(L'\\');
            out.append(name);
            ++components;
        }
        pos = end + 1;
    }
    if (out.size() == rootLength || (isSeparator(path.back()) && out.back() != L'\\'))
        out.push_back(L'\\'); // a drive's root keeps its separator, as does a path that had one
    return out;
}

} // namespace quenra::fs
