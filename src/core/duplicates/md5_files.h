#pragma once

// MD5 of whole files, several at once in the lanes of Md5Lanes: each lane reads its own file in
// turn and takes the next file when its own ends, so that all lanes stay busy.

#include "duplicates/md5_lanes.h"
#include "fs/native_path.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace quenra {

struct Md5FileJob {
    const fs::NativeChar *path = nullptr; // ends in a NUL
    // The content must be exactly this many bytes, else no digest; a negative size takes any.
    std::int64_t expectedSize = -1;
    // May be empty: is handed each piece read, in order.
    std::function<void(const char *, std::size_t)> alsoSee;
    // Out; empty when unreadable, not expectedSize bytes long, or cancelled.
    std::optional<Md5Digest> digest;
};

// Takes jobs from next() (nullptr = none left) until none are left or cancel is set, filling in
// their digests. Several threads may run it at once with a shared next(), which must then be safe
// to call from all of them. widest limits the kernel's path (for tests and measuring).
void md5Files(const std::function<Md5FileJob *()> &next, const std::atomic<bool> *cancel,
              Md5Lanes::Path widest = Md5Lanes::Path::Avx512);

} // namespace quenra
