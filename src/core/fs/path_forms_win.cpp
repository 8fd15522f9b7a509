#include "fs/path_forms.h"

#include "fs/file_status.h"
#include "fs/long_path_win.h"

namespace quenra::fs {

namespace {

// "\\?\C:\a" -> "C:\a", "\\?\UNC\srv\share" -> "\\srv\share"; other device forms (a volume
// without a drive letter) stay as they are.
NativeString withoutDevicePrefix(NativeString path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.size() >= 6 && path.rfind(L"\\\\?\\", 0) == 0 && path[5] == L':')
        return path.substr(4);
    return path;
}

// The name the system gives an open file or folder, without a device prefix where a drive
// letter or share names it; empty when it gives none.
NativeString nameOfHandle(HANDLE h) {
    for (DWORD volume : {DWORD(VOLUME_NAME_DOS), DWORD(VOLUME_NAME_GUID)}) {
        const DWORD needed = ::GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | volume);
        if (needed == 0)
            continue;
        NativeString buffer(needed, L'\0');
        const DWORD written =
            ::GetFinalPathNameByHandleW(h, buffer.data(), needed, FILE_NAME_NORMALIZED | volume);
        if (written == 0 || written >= needed)
            continue;
        buffer.resize(written);
        return withoutDevicePrefix(std::move(buffer));
    }
    return {};
}

} // namespace

NativeString finalPath(const NativeString &path, bool followLast) {
    if (path.empty())
        return {};
    const NativeString full = trimTrailingSeparators(longPathForm(path));
    if (!followLast && isLinkLike(full)) {
        // A link is named by its folder, resolved, and its own name there: a handle opened on
        // the link itself is not named by the link on every system (wine names the target).
        const std::size_t separator = full.find_last_of(L'\\');
        if (separator == NativeString::npos || separator + 1 >= full.size())
            return {};
        const NativeString folder = finalPath(full.substr(0, separator + 1), true);
        WIN32_FIND_DATAW found;
        HANDLE listing =
            ::FindFirstFileExW(full.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (listing == INVALID_HANDLE_VALUE)
            return {};
        ::FindClose(listing);
        // The name's letter case and long form as listed.
        return folder.empty() ? NativeString() : joinNative(folder, found.cFileName);
    }
    // Opened as the deletion primitive opens it, so that both judge the same object.
    HANDLE h = ::CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    NativeString out = nameOfHandle(h);
    ::CloseHandle(h);
    return out;
}

NativeString longNames(const NativeString &path) {
    if (path.empty() || path.find(L'~') == NativeString::npos)
        return path;
    const DWORD needed = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0)
        return path;
    NativeString buffer(needed, L'\0');
    const DWORD written = ::GetLongPathNameW(path.c_str(), buffer.data(), needed);
    if (written == 0 || written >= needed)
        return path;
    buffer.resize(written);
    return buffer;
}

} // namespace quenra::fs
