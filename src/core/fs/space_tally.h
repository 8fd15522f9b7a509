#pragma once

// The one measure of space: what deleting a set of entries frees. Every sum of file sizes that
// stands for reclaimable space goes through a SpaceTally, so that a scan shows what a clean
// then frees: bytes on disk (not lengths), each hard-linked file once, and a hard-linked file
// only when every one of its links was seen (a link left elsewhere keeps its data on disk).

#include "fs/file_status.h"
#include "fs/walker.h"

#include <cstdint>
#include <unordered_map>

namespace quenra::fs {

class SpaceTally {
public:
    // A regular file seen in the walk; anything else adds nothing.
    void add(const WalkEntry &entry);
    void addFile(std::int64_t length, std::int64_t allocated, std::uint32_t links, FileId id);
    // Folds a tally of another part of the same set in (threads of one walk).
    void merge(const SpaceTally &other);

    // What deleting everything added would free.
    std::int64_t allocated() const;
    // The lengths of every name added (a hard link counts each time: it is what listings show).
    std::int64_t length() const { return m_length; }
    std::int64_t files() const { return m_files; }

private:
    struct Linked {
        std::int64_t allocated = 0;
        std::uint32_t links = 0;
        std::uint32_t seen = 0;
    };
    struct IdHash {
        std::size_t operator()(const FileId &id) const noexcept {
            return std::hash<std::uint64_t>()(id.fileIndex * 0x9E3779B97F4A7C15ull ^ id.volume);
        }
    };
    std::int64_t m_single = 0;
    std::int64_t m_length = 0;
    std::int64_t m_files = 0;
    std::unordered_map<FileId, Linked, IdHash> m_linked;
};

// A file's bytes on disk as a listing gives them: its allocation when known, else its length.
inline std::int64_t occupiedBytes(std::int64_t length, std::int64_t allocated) {
    return allocated >= 0 ? allocated : std::max<std::int64_t>(0, length);
}

} // namespace quenra::fs
