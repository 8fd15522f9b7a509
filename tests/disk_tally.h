#pragma once

// The tests' own count of what files occupy on disk, kept apart from the program's tally so
// that it can check it: each file's allocation as its status gives it, a hard-linked file once
// and only when every one of its links was added. Plain C++: the Windows backend test, built
// without Qt, counts with it too.

#include "fs/file_status.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace quenra::test {

class DiskTally {
public:
    // One name's status; anything but a regular file adds nothing.
    void add(const fs::FileStatus &status) {
        if (status.kind != fs::EntryKind::File)
            return;
        const std::int64_t allocated = std::max<std::int64_t>(0, status.allocated);
        if (status.links <= 1) {
            m_single += allocated;
            return;
        }
        Linked &linked = m_linked[{status.volume, status.fileIndex}];
        linked.allocated = allocated;
        linked.links = status.links;
        ++linked.seen;
    }

    std::int64_t bytes() const {
        std::int64_t sum = m_single;
        for (const auto &[id, linked] : m_linked)
            if (linked.seen >= linked.links)
                sum += linked.allocated;
        return sum;
    }

private:
    struct Linked {
        std::int64_t allocated = 0;
        std::uint32_t links = 0;
        std::uint32_t seen = 0;
    };
    std::int64_t m_single = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Linked> m_linked;
};

} // namespace quenra::test
