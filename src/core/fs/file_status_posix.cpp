/*
 * Reads what a path itself is through lstat, so a symbolic link is reported as a link and its
 * target is not examined.
 */
#include "fs/file_status.h"
#include "fs/stat_times_posix.h"

#include <sys/stat.h>

namespace quenra::fs {

std::optional<FileStatus> statNoFollow(const NativeString &path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    FileStatus status;
    // A FIFO, socket or device matches no branch and keeps kind Other, with size and allocated at
    // -1.
    if (S_ISREG(st.st_mode)) {
        status.kind = EntryKind::File;
        status.size = std::int64_t(st.st_size);
        // st_blocks counts units of 512 bytes, not of st_blksize.
        status.allocated = std::int64_t(st.st_blocks) * 512;
        status.links = std::uint32_t(st.st_nlink);
    } else if (S_ISDIR(st.st_mode)) {
        status.kind = EntryKind::Directory;
    } else if (S_ISLNK(st.st_mode)) {
        status.kind = EntryKind::Link;
    }
    status.mtimeMs = mtimeMs(st);
    status.changeNs = changeNs(st);
    status.volume = std::uint64_t(st.st_dev);
    status.fileIndex = std::uint64_t(st.st_ino);
    return status;
}

bool isLinkLike(const NativeString &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace quenra::fs
