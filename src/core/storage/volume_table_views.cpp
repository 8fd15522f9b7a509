/*
 * Builds listing items out of an NTFS file table already held in memory. An entry carries a name
 * and a parent and leads by record number to a node with kind, sizes and modified time. Storage
 * goes two levels down from a folder through childrenOf, while Large Files runs over the whole
 * entry array and filters it. Nothing is kept between calls, and the table is only read.
 */
#include "storage/volume_table_views.h"

#include "projects/scanner_service.h"

#include <algorithm>
#include <queue>

namespace quenra {

namespace {

using fs::ntfs::VolumeTable;

QString entryPath(const VolumeTable &table, const VolumeTable::Entry &entry, const QString &rootPath,
                  QChar separator) {
    // pathOf takes a plain char, so separator has to be ASCII. With rootPath "C:" and an entry
    // docs\a this gives C:\docs\a; a trailing separator on rootPath would be doubled.
    return rootPath + separator +
           QString::fromStdString(table.pathOf(entry, static_cast<char>(separator.unicode())));
}

// index counts entries, not records: a file with two hard links has two entries on one node, so
// both items show the same sizes.
StorageItem itemOf(const VolumeTable &table, std::uint32_t index, const QString &rootPath, QChar separator) {
    const VolumeTable::Entry &entry = table.entries()[index];
    const VolumeTable::Node &node = table.nodes()[entry.record];
    StorageItem item;
    item.name = QString::fromStdString(table.name(entry));
    item.path = entryPath(table, entry, rootPath, separator);
    item.isDirectory = node.kind == VolumeTable::Folder;
    // A link or junction is listed with nothing of its target.
    if (node.kind != VolumeTable::Link) {
        item.size = static_cast<qint64>(node.length);
        item.allocatedBytes = static_cast<qint64>(node.allocated);
    }
    return item;
}

bool largestFirst(const StorageItem &a, const StorageItem &b) { return a.size > b.size; }

} // namespace

QList<StorageItem> hotspotsFromTable(const VolumeTable &table, const QString &rootPath, QChar separator,
                                     std::uint32_t folder, StorageItem *whole) {
    QList<StorageItem> items;
    for (const std::uint32_t index : table.childrenOf(folder)) {
        StorageItem item = itemOf(table, index, rootPath, separator);
        if (item.isDirectory) {
            // As the walk's listing gives it: a top folder is the sum of its entries, each
            // measured on its own (a file linked twice in it counts twice).
            item.size = 0;
            item.allocatedBytes = 0;
            for (const std::uint32_t child : table.childrenOf(table.entries()[index].record)) {
                item.children.push_back(itemOf(table, child, rootPath, separator));
                item.size += item.children.back().size;
                item.allocatedBytes += item.children.back().allocatedBytes;
            }
            // The count and the sums are taken before the cut, so they include children the list
            // no longer shows.
            item.entryCount = item.children.size();
            std::stable_sort(item.children.begin(), item.children.end(), largestFirst);
            if (item.children.size() > ScannerService::kMaxChildren)
                item.children.resize(ScannerService::kMaxChildren);
        }
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), largestFirst);
    // Made from the full list: after the resize below, entries past kMaxHotspots would be missing
    // from the whole.
    if (whole) {
        QString path = rootPath;
        if (folder != VolumeTable::kRoot && table.nodes()[folder].firstEntry != VolumeTable::kNone)
            path = entryPath(table, table.entries()[table.nodes()[folder].firstEntry], rootPath, separator);
        *whole = ScannerService::wholeOf(path.isEmpty() ? QString(separator) : path, items);
    }
    if (items.size() > ScannerService::kMaxHotspots)
        items.resize(ScannerService::kMaxHotspots);
    return items;
}

QList<LargeFileItem> largestFromTable(const VolumeTable &table, const QString &rootPath, QChar separator,
                                      qint64 minBytes, int limit, std::uint32_t folder) {
    // The largest names kept in a bounded heap: a volume has millions of files.
    using Candidate = std::pair<std::uint64_t, std::uint32_t>; // length, entry
    // std::greater puts the smallest candidate on top, so pop drops the least one kept. With limit
    // 2 and lengths 5, 9, 7, the third push makes three and 5 goes. Of equal lengths, the lower
    // entry index goes first.
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> kept;
    const auto &entries = table.entries();
    const auto &nodes = table.nodes();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const VolumeTable::Entry &entry = entries[i];
        const VolumeTable::Node &node = nodes[entry.record];
        // The kNone test has to stay ahead of nodes[entry.parent], since kNone is no record to
        // look up.
        if (node.kind != VolumeTable::File || entry.parent == VolumeTable::kNone || !nodes[entry.parent].reached ||
            static_cast<qint64>(node.length) < minBytes)
            continue;
        // NTFS reserves its first 16 records for its own metadata files, which sit in the root.
        if (entry.parent == VolumeTable::kRoot && entry.record < 16)
            continue;
        if (folder != VolumeTable::kRoot && !table.isBelow(entry, folder))
            continue;
        // A negative limit, cast to size_t below, would be huge and let the heap grow without
        // bound.
        if (limit <= 0)
            break;
        kept.emplace(node.length, i);
        if (kept.size() > static_cast<std::size_t>(limit))
            kept.pop();
    }
    QList<LargeFileItem> out;
    while (!kept.empty()) {
        const VolumeTable::Entry &entry = entries[kept.top().second];
        const VolumeTable::Node &node = nodes[entry.record];
        kept.pop();
        // FILETIME counts 100 ns from 1601.
        const qint64 msecs = (node.modified - 116444736000000000LL) / 10000;
        LargeFileItem item = LargeFileItem::make(entryPath(table, entry, rootPath, separator),
                                                 static_cast<qint64>(node.length),
                                                 QDateTime::fromMSecsSinceEpoch(msecs));
        item.allocatedBytes = static_cast<qint64>(node.allocated);
        out.push_back(std::move(item));
    }
    // The heap gave up its smallest first.
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace quenra
