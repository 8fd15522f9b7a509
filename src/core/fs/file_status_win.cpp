#include "fs/file_status.h"

#include <windows.h>

namespace quenra::fs {

namespace {

// FILETIME counts 100 ns steps from 1601; the walker speaks milliseconds from 1970.
std::int64_t toUnixMs(const FILETIME &ft) {
    const std::int64_t ticks = (std::int64_t(ft.dwHighDateTime) << 32) | std::int64_t(ft.dwLowDateTime);
    return (ticks - 116444736000000000LL) / 10000;
}

} // namespace

std::optional<FileStatus> statNoFollow(const NativeString &path) {
    // No access rights asked: attributes and the file id can be read even from a file that
    // another program holds open for writing. The reparse point itself is opened, never its
    // target, and backup semantics let folders be opened too.
    HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok)
        return std::nullopt;
    FileStatus status;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        status.kind = EntryKind::Link;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.kind = EntryKind::Directory;
    } else {
        status.kind = EntryKind::File;
        status.size = (std::int64_t(info.nFileSizeHigh) << 32) | std::int64_t(info.nFileSizeLow);
    }
    status.mtimeMs = toUnixMs(info.ftLastWriteTime);
    status.volume = info.dwVolumeSerialNumber;
    status.fileIndex = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return status;
}

} // namespace quenra::fs
