#include "fs/path_forms.h"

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

} // namespace

NativeString finalPath(const NativeString &path, bool followLast) {
    if (path.empty())
        return {};
    // Opened as the deletion primitive opens it, so that both judge the same object.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLast ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = ::CreateFileW(longPathForm(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    NativeString out;
    for (DWORD volume : {DWORD(VOLUME_NAME_DOS), DWORD(VOLUME_NAME_GUID)}) {
        DWORD needed = ::GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | volume);
        if (needed == 0)
            continue;
        NativeString buffer(needed, L'\0');
        const DWORD written =
            ::GetFinalPathNameByHandleW(h, buffer.data(), needed, FILE_NAME_NORMALIZED | volume);
        if (written == 0 || written >= needed)
            continue;
        buffer.resize(written);
        out = withoutDevicePrefix(std::move(buffer));
        break;
    }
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
