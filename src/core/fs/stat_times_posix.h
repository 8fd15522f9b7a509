#pragma once

// The times of a POSIX status in the units the walker and fs::FileStatus report them.

#include <cstdint>
#include <sys/stat.h>

namespace quenra::fs {

inline std::int64_t mtimeMs(const struct stat &st) {
    return std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

inline std::int64_t changeNs(const struct stat &st) {
    return std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

} // namespace quenra::fs
