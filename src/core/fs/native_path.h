#pragma once

// Paths as the operating system speaks them: UTF-16 on Windows, bytes elsewhere.
// The per-OS backends work only with these; Qt strings appear at their edge.

#include <string>
#include <string_view>

namespace quenra::fs {

#ifdef _WIN32
using NativeChar = wchar_t;
inline constexpr NativeChar kNativeSeparator = L'\\';
#else
using NativeChar = char;
inline constexpr NativeChar kNativeSeparator = '/';
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

// Joins a folder and a name with exactly one separator between them.
inline NativeString joinNative(NativeStringView dir, NativeStringView name) {
    NativeString out(dir);
    if (!out.empty() && out.back() != kNativeSeparator
#ifdef _WIN32
        && out.back() != L'/'
#endif
    )
        out.push_back(kNativeSeparator);
    out.append(name);
    return out;
}

} // namespace quenra::fs
