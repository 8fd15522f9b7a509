#include "duplicates/hash_cache.h"

#include "fs/qt_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xxhash.h>

#include <cstring>
#include <filesystem>

namespace quenra {

namespace {

constexpr char kMagic[4] = {'Q', 'H', 'C', '1'};
constexpr std::size_t kHeader = 4 + 8;                   // magic, entry count
constexpr std::size_t kRecord = 5 * 8 + 4 + 3 * 16 + 16; // key, known, three hashes, MD5
constexpr std::size_t kTrailer = 8;                      // XXH3-64 of all before it

template <typename T> void write(char *&at, T value) {
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}
template <typename T> T read(const char *&at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

} // namespace

static_assert(sizeof(FileVersionKey) == 40, "the key is hashed as raw bytes: no padding");

std::size_t HashCache::KeyHash::operator()(const FileVersionKey &k) const {
    return std::size_t(XXH3_64bits(&k, sizeof k));
}

const ContentHashes *HashCache::find(const FileVersionKey &key) const {
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

void HashCache::put(const FileVersionKey &key, const ContentHashes &hashes) {
    m_entries[key] = hashes;
}

void HashCache::load(const QString &path) {
    m_entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    if (std::size_t(data.size()) < kHeader + kTrailer || std::memcmp(data.constData(), kMagic, 4) != 0)
        return;
    const char *at = data.constData() + 4;
    const auto count = read<std::uint64_t>(at);
    if (count > (std::size_t(data.size()) - kHeader - kTrailer) / kRecord ||
        kHeader + count * kRecord + kTrailer != std::size_t(data.size()))
        return;
    const char *end = data.constData() + kHeader + count * kRecord;
    const char *trailer = end;
    if (read<std::uint64_t>(trailer) != XXH3_64bits(data.constData(), end - data.constData()))
        return;
    m_entries.reserve(count);
    while (at < end) {
        FileVersionKey key;
        key.volume = read<std::uint64_t>(at);
        key.fileIndex = read<std::uint64_t>(at);
        key.size = read<std::int64_t>(at);
        key.mtimeMs = read<std::int64_t>(at);
        key.changeNs = read<std::int64_t>(at);
        ContentHashes h;
        h.known = read<std::uint32_t>(at);
        for (Hash128 *hash : {&h.first, &h.last, &h.whole}) {
            hash->low = read<std::uint64_t>(at);
            hash->high = read<std::uint64_t>(at);
        }
        std::memcpy(h.md5.data(), at, h.md5.size());
        at += h.md5.size();
        m_entries.emplace(key, h);
    }
}

bool HashCache::save(const QString &path) const {
    QByteArray data(qsizetype(kHeader + m_entries.size() * kRecord + kTrailer), Qt::Uninitialized);
    char *at = data.data();
    std::memcpy(at, kMagic, 4);
    at += 4;
    write<std::uint64_t>(at, m_entries.size());
    for (const auto &[key, h] : m_entries) {
        write(at, key.volume);
        write(at, key.fileIndex);
        write(at, key.size);
        write(at, key.mtimeMs);
        write(at, key.changeNs);
        write(at, h.known);
        for (const Hash128 *hash : {&h.first, &h.last, &h.whole}) {
            write(at, hash->low);
            write(at, hash->high);
        }
        std::memcpy(at, h.md5.data(), h.md5.size());
        at += h.md5.size();
    }
    write<std::uint64_t>(at, XXH3_64bits(data.constData(), at - data.constData()));

    // Written beside and renamed over the old one, but not synced to disk: the cache only saves
    // reading, and a file cut short by a crash fails its checksum and is ignored; waiting for the
    // disk can take longer than a whole search of a small tree.
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QString written;
    {
        // A temporary file keeps its handle until the object goes, even once closed, and
        // Windows renames no file that is still open.
        QTemporaryFile file(QDir(folder).filePath(QStringLiteral("hash-cache-XXXXXX.tmp")));
        if (!file.open() || file.write(data) != data.size() || !file.flush())
            return false;
        file.setAutoRemove(false);
        written = file.fileName();
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(fs::toNative(written)), std::filesystem::path(fs::toNative(path)),
                            error);
    if (error) {
        QFile::remove(written);
        return false;
    }
    return true;
}

} // namespace quenra
