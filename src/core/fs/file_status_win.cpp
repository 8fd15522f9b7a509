#include "fs/file_status.h"

#include "fs/allocation_win.h"
#include "fs/long_path_win.h"

namespace quenra::fs {

namespace {

// FILETIME counts 100 ns steps from 1601; the walker speaks milliseconds from 1970.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;

std::int64_t toUnixMs(const FILETIME &ft) {
    const std::int64_t ticks = (std::int64_t(ft.dwHighDateTime) << 32) | std::int64_t(ft.dwLowDateTime);
    return (ticks - kTicksFrom1601To1970) / 10000;
}

} // namespace

bool isPlaceholderAttributes(std::uint32_t attributes) {
    // RECALL_ON_DATA_ACCESS, RECALL_ON_OPEN and OFFLINE: the content lives elsewhere (OneDrive
    // and other cloud providers) and reading it would download it.
    constexpr std::uint32_t kRecallOnDataAccess = 0x00400000, kRecallOnOpen = 0x00040000;
    return attributes & (kRecallOnDataAccess | kRecallOnOpen | FILE_ATTRIBUTE_OFFLINE);
}

std::int64_t allocatedOnDisk(const NativeString &path, std::uint32_t attributes, std::int64_t length,
                             std::int64_t reportedAllocation) {
    if (isPlaceholderAttributes(attributes))
        return 0;
    if (attributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE)) {
        // The allocation of a compressed or sparse file counts clusters it may never use; the
        // system's compressed size is what it really occupies.
        DWORD high = 0;
        const DWORD low = ::GetCompressedFileSizeW(verbatimLongPathForm(path).c_str(), &high);
        if (low != INVALID_FILE_SIZE || ::GetLastError() == NO_ERROR)
            return (std::int64_t(high) << 32) | std::int64_t(low);
    }
    if (reportedAllocation >= 0)
        return reportedAllocation;
    return length;
}

std::optional<FileStatus> statNoFollow(const NativeString &path) {
    // No access rights asked: attributes and the file id can be read even from a file that
    // another program holds open for writing. The reparse point itself is opened, never its
    // target, and backup semantics let folders be opened too. The path is taken as listed: a
    // name ending in a dot or a blank is that entry, not the look-alike without it.
    HANDLE h = ::CreateFileW(verbatimLongPathForm(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    // The change time moves with every write and attribute change, and no program sets it back
    // as it can the modification time: a file rewritten in place is told apart by it.
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    const BOOL ok = ::GetFileInformationByHandle(h, &info) &&
                    ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
    const bool haveStandard = ok && ::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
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
        status.links = info.nNumberOfLinks ? std::uint32_t(info.nNumberOfLinks) : 1u;
        status.placeholder = isPlaceholderAttributes(info.dwFileAttributes);
        status.allocated = allocatedOnDisk(path, info.dwFileAttributes, status.size,
                                           haveStandard ? standard.AllocationSize.QuadPart : -1);
    }
    status.mtimeMs = toUnixMs(info.ftLastWriteTime);
    status.changeNs = (basic.ChangeTime.QuadPart - kTicksFrom1601To1970) * 100;
    status.volume = info.dwVolumeSerialNumber;
    status.fileIndex = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return status;
}

bool isLinkLike(const NativeString &path) {
    // The attribute as the listing shows it, never the handle's: a system that follows a link
    // while opening it (wine does) would answer for the target.
    const DWORD attributes = ::GetFileAttributesW(verbatimLongPathForm(trimTrailingSeparators(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace quenra::fs
