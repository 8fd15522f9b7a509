#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>

namespace quenra {

struct Hash128 {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const Hash128 &) const = default;
};

// What names one version of one file: which file on which volume, and its size and times. A
// file that changed in any of them is another version and is read again.
struct FileVersionKey {
    std::uint64_t volume = 0;
    std::uint64_t fileIndex = 0;
    std::int64_t size = 0;
    std::int64_t mtimeMs = 0;
    std::int64_t changeNs = 0;
    bool operator==(const FileVersionKey &) const = default;
};

// The digests known of one file version; known says which fields hold one.
struct ContentHashes {
    enum Known : std::uint32_t { First = 1, Last = 2, Whole = 4, Md5 = 8 };
    std::uint32_t known = 0;
    Hash128 first; // XXH3-128 of the first block
    Hash128 last;  // XXH3-128 of the last block
    Hash128 whole; // XXH3-128 of the whole content
    std::array<std::uint8_t, 16> md5{};

    bool has(Known k) const { return (known & k) != 0; }
    bool operator==(const ContentHashes &) const = default;
};

// Digests of files met by earlier duplicate searches, kept in one binary file so that a search
// of an unchanged tree reads no content. A missing, foreign or damaged file reads as empty.
class HashCache {
public:
    static constexpr const char *kFileName = "hash-cache.bin";

    void load(const QString &path);
    // Written whole to a temporary file that then replaces path; false when that failed.
    bool save(const QString &path) const;

    const ContentHashes *find(const FileVersionKey &key) const;
    void put(const FileVersionKey &key, const ContentHashes &hashes);
    std::size_t size() const { return m_entries.size(); }
    template <typename Visit> void forEach(Visit &&visit) const {
        for (const auto &[key, hashes] : m_entries)
            visit(key, hashes);
    }
    void clear() { m_entries.clear(); }

    bool operator==(const HashCache &) const = default;

private:
    struct KeyHash {
        std::size_t operator()(const FileVersionKey &k) const;
    };
    std::unordered_map<FileVersionKey, ContentHashes, KeyHash> m_entries;
};

} // namespace quenra
