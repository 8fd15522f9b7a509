#pragma once

// A whole NTFS volume's file table read into a compact tree: every name, its folder, every
// file's length and bytes on disk, measured as a walk of the volume would measure them.

#include "fs/ntfs/byte_source.h"
#include "fs/ntfs/records.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quenra::fs::ntfs {

class VolumeTable {
public:
    static constexpr std::uint32_t kRoot = 5;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // One name of a file or folder (a hard-linked file has one entry per name).
    struct Entry {
        std::uint32_t record = kNone;
        std::uint32_t parent = kNone; // the folder's record
        std::uint32_t nameOffset = 0; // in the UTF-8 name pool
        std::uint16_t nameLength = 0;
        std::uint64_t parentRef = 0; // as the name records it
    };
    enum Kind : std::uint8_t { Unused, File, Folder, Link, Metadata };
    struct Node {
        std::uint64_t length = 0;    // a file's length; a folder's: the lengths of every name below
        std::uint64_t allocated = 0; // bytes on disk; a folder's: each hard-linked file once
        std::int64_t modified = 0;   // FILETIME
        std::uint32_t firstEntry = kNone;
        std::uint16_t entries = 0;
        std::uint16_t sequence = 0;
        Kind kind = Unused;
        bool reached = false; // below the root through folders whose sequence numbers match
    };

    // Reads the table; false with a reason (not NTFS, unreadable, truncated...). The records of
    // each chunk read are parsed on up to threads threads; the result is the same for any number.
    bool read(ByteSource &source, std::string &error, const std::atomic_bool *cancel = nullptr,
              std::size_t threads = 1);

    const Geometry &geometry() const { return m_geometry; }
    const std::vector<Node> &nodes() const { return m_nodes; }
    const std::vector<Entry> &entries() const { return m_entries; }
    std::string name(const Entry &entry) const { return m_names.substr(entry.nameOffset, entry.nameLength); }
    // The entries of a folder (its children's names), in table order.
    std::vector<std::uint32_t> childrenOf(std::uint32_t folder) const;
    // The folder at a path below the root (parts split at separator; letters compared as NTFS
    // compares ASCII, without case); kNone when there is none.
    std::uint32_t folderAt(const std::string &path, char separator) const;
    // Whether an entry lies below folder (at any depth).
    bool isBelow(const Entry &entry, std::uint32_t folder) const;
    // The path below the root, parts joined by separator, without a leading one.
    std::string pathOf(const Entry &entry, char separator) const;

    // What a walk of the volume sees (metadata files apart).
    std::uint64_t files = 0;   // names of files
    std::uint64_t folders = 0; // below the root
    std::uint64_t totalLength = 0;
    std::uint64_t totalAllocated = 0; // each hard-linked file once
    std::uint64_t metadataLength = 0; // the $ files
    std::uint64_t skippedRecords = 0; // torn or malformed
    std::uint64_t orphans = 0;        // names whose folder is gone
    std::uint64_t extensionsJoined = 0; // extension records merged through attribute lists
    std::size_t mftRuns() const { return m_mftRuns.size(); }

private:
    bool readTable(ByteSource &source, std::string &error, const std::atomic_bool *cancel, std::size_t threads);
    bool readMft(ByteSource &source, std::uint64_t offset, std::uint8_t *buffer, std::size_t length) const;
    void build();

    Geometry m_geometry;
    std::vector<Run> m_mftRuns;
    std::uint64_t m_recordCount = 0;
    std::vector<Node> m_nodes;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_childStart; // per record: first index into m_children
    std::vector<std::uint32_t> m_children;   // entry indices grouped by folder
    std::string m_names;
};

} // namespace quenra::fs::ntfs
