/*
 * Sums the disk space that deleting a set of files would free. Files with one link go straight
 * into a running total, while hard-linked ones wait in a map by identity until allocated() can
 * tell whether every link was seen.
 */
#include "fs/space_tally.h"

namespace quenra::fs {

void SpaceTally::add(const WalkEntry &entry) {
    if (entry.kind != EntryKind::File || entry.size < 0)
        return;
    addFile(entry.size, entry.allocated, entry.links, {entry.volume, entry.fileIndex});
}

void SpaceTally::addFile(std::int64_t length, std::int64_t allocated, std::uint32_t links, FileId id) {
    ++m_files;
    m_length += std::max<std::int64_t>(0, length);
    const std::int64_t bytes = occupiedBytes(length, allocated);
    // Without a known identity, names cannot be matched to one another, so the bytes count at
    // once.
    if (links <= 1 || !id.known()) {
        m_single += bytes;
        return;
    }
    Linked &linked = m_linked[id];
    linked.allocated = bytes;
    linked.links = links;
    ++linked.seen;
}

void SpaceTally::merge(const SpaceTally &other) {
    m_single += other.m_single;
    m_length += other.m_length;
    m_files += other.m_files;
    for (const auto &[id, theirs] : other.m_linked) {
        Linked &mine = m_linked[id];
        mine.allocated = theirs.allocated;
        mine.links = std::max(mine.links, theirs.links);
        mine.seen += theirs.seen;
    }
}

std::int64_t SpaceTally::allocated() const {
    std::int64_t sum = m_single;
    // A file with three links adds nothing after two sightings, and its bytes once after the
    // third.
    for (const auto &[id, linked] : m_linked)
        if (linked.seen >= linked.links)
            sum += linked.allocated;
    return sum;
}

} // namespace quenra::fs
