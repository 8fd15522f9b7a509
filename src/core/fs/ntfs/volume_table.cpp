/*
 * Builds a whole volume's file tree from its NTFS file table instead of walking folders. read
 * clears the object, readTable fills m_nodes (one per record number) and m_entries (one per kept
 * name, its text in m_names), and build links names to parent folders and sums sizes. The lookups
 * at the end rest on what build leaves: childrenOf on the child index, folderAt on childrenOf,
 * isBelow and pathOf on parent links. They therefore need a read that returned true. An Entry
 * stands for a name and a Node for a record, so a hard-linked file has several entries and one
 * node.
 */
#include "fs/ntfs/volume_table.h"

#include "platform/parallel_for.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <unordered_map>

namespace quenra::fs::ntfs {

namespace {

constexpr std::uint32_t kFirstUserRecord = 16;
constexpr std::uint32_t kExtendRecord = 11;
constexpr std::uint64_t kMaxAttributeList = 256 * 1024; // the largest NTFS writes
constexpr std::size_t kChunkBytes = 4u << 20;
constexpr std::size_t kRecordsPerTask = 256; // enough work per task that handing it out costs nothing
// Links and junctions stand for another place; other reparse points (deduplicated or
// compressed files, cloud files) are files a walk measures.
constexpr std::uint32_t kNameSurrogate = 0x20000000;

// A surrogate pair becomes one four-byte character: D83D DE00 gives 0x1F600, written F0 9F 98 80.
// The result may be longer than the input, so callers measure lengths in bytes.
void appendUtf8(std::string &out, const std::u16string &in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone half of a pair: not a character
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// Reads bytes of a stream laid out in runs; false where a run is sparse or the volume ends.
bool readRuns(ByteSource &source, const Geometry &g, const std::vector<Run> &runs, std::uint64_t offset,
              std::uint8_t *buffer, std::size_t length) {
    const std::uint64_t cluster = g.clusterSize;
    // Serves a request that crosses runs piece by piece. With 4096-byte clusters, VCN 0-1 at LCN
    // 100 and VCN 2-3 at LCN 50, 8192 bytes from offset 4096 come as 4096 from LCN 101 and 4096
    // from LCN 50. After a failure the buffer may be partly filled.
    while (length > 0) {
        const std::uint64_t vcn = offset / cluster;
        const auto run = std::find_if(runs.begin(), runs.end(),
                                      [vcn](const Run &r) { return vcn >= r.vcn && vcn < r.vcn + r.length; });
        if (run == runs.end() || run->sparse)
            return false;
        const std::uint64_t within = offset - run->vcn * cluster;
        const std::uint64_t available = run->length * cluster - within;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(available, length));
        if (!source.read(run->lcn * cluster + within, buffer, take))
            return false;
        buffer += take;
        offset += take;
        length -= take;
    }
    return true;
}

} // namespace

bool VolumeTable::readMft(ByteSource &source, std::uint64_t offset, std::uint8_t *buffer, std::size_t length) const {
    return readRuns(source, m_geometry, m_mftRuns, offset, buffer, length);
}

// Starting from an empty object lets one table be read again without old totals. A failed or
// stopped read skips build, so what was gathered has no links and no sums. cancel is looked at
// between pieces of the table, not in build.
bool VolumeTable::read(ByteSource &source, std::string &error, const std::atomic_bool *cancel,
                       std::size_t threads) {
    *this = VolumeTable{};
    if (!readTable(source, error, cancel, threads))
        return false;
    build();
    return true;
}

bool VolumeTable::readTable(ByteSource &source, std::string &error, const std::atomic_bool *cancel,
                            std::size_t threads) {
    std::vector<std::uint8_t> boot(512);
    if (!source.read(0, boot.data(), boot.size())) {
        error = "not an NTFS volume (too short)";
        return false;
    }
    if (!parseBootSector(boot.data(), boot.size(), m_geometry, error))
        return false;
    const Geometry &g = m_geometry;
    const std::size_t recordSize = g.recordSize;

    // Record 0 describes the table itself, which is fragmented on any volume long in use.
    std::vector<std::uint8_t> buffer(recordSize);
    Record mft;
    if (!source.read(g.mftCluster * g.clusterSize, buffer.data(), recordSize) ||
        !applyFixups(buffer.data(), recordSize) || !parseRecord(buffer.data(), recordSize, g, mft) || !mft.inUse ||
        !mft.hasData || mft.resident || mft.dataRuns.empty()) {
        error = "the volume's file table cannot be read (its first record is damaged)";
        return false;
    }
    m_mftRuns = mft.dataRuns;
    if (mft.hasList) {
        // Its further runs lie in extension records, which the runs known so far must reach.
        for (const ListEntry &entry : mft.list) {
            // m_mftRuns grows inside the loop, so a run added by one extension can lead to the
            // next. Segment 0 is the base record, whose runs are already in.
            const std::uint64_t segment = recordOf(entry.segment);
            if (entry.type != 0x80 || segment == 0)
                continue;
            Record ext;
            if (readMft(source, segment * recordSize, buffer.data(), recordSize) &&
                applyFixups(buffer.data(), recordSize) && parseRecord(buffer.data(), recordSize, g, ext) &&
                ext.inUse && recordOf(ext.base) == 0)
                m_mftRuns.insert(m_mftRuns.end(), ext.dataRuns.begin(), ext.dataRuns.end());
        }
        std::sort(m_mftRuns.begin(), m_mftRuns.end(), [](const Run &a, const Run &b) { return a.vcn < b.vcn; });
        m_mftRuns.erase(std::unique(m_mftRuns.begin(), m_mftRuns.end(),
                                    [](const Run &a, const Run &b) { return a.vcn == b.vcn; }),
                        m_mftRuns.end());
    }
    m_recordCount = mft.length / recordSize;
    // The root must be inside the table, and record numbers must stay below kNone, which marks a
    // missing record or entry.
    if (m_recordCount <= kRoot || m_recordCount >= kNone) {
        error = "the volume's file table has an impossible size";
        return false;
    }

    // The table grows as it is read, so that a size no bytes back costs no memory.
    m_nodes.clear();
    // Extensions and lists wait here until the whole table is read, because an extension may lie
    // before or after its base.
    std::unordered_map<std::uint32_t, Record> extensions;
    struct Listed {
        std::uint32_t record;
        std::vector<ListEntry> list;
        std::vector<Run> runs;
        std::uint64_t length;
    };
    std::vector<Listed> listed;
    std::vector<std::uint8_t> raw(std::max<std::size_t>(kChunkBytes / recordSize, 1) * recordSize);
    // Slots without the FILE signature are passed over silently; torn ones are counted in
    // skippedRecords.
    enum class Outcome : std::uint8_t { never, torn, parsed };
    std::vector<Record> parsed(raw.size() / recordSize);
    std::vector<Outcome> outcome(parsed.size());
    std::vector<std::uint8_t> isDirectory;
    std::vector<std::uint32_t> reparse;

    const auto addNames = [this](std::uint32_t record, std::vector<FileName> &names) {
        // The DOS 8.3 alias of a long name is the same link: keep it only when it is the only name.
        for (const FileName &name : names) {
            // Of PROGRA~1 (name space 2) and Program Files (1) under one parent, the long name
            // stays. An alias under another parent is kept.
            if (name.nameSpace == 2 &&
                std::any_of(names.begin(), names.end(), [&name](const FileName &other) {
                    return other.nameSpace != 2 && other.parent == name.parent;
                }))
                continue;
            Entry entry;
            entry.record = record;
            entry.parentRef = name.parent;
            entry.nameOffset = static_cast<std::uint32_t>(m_names.size());
            appendUtf8(m_names, name.name);
            entry.nameLength = static_cast<std::uint16_t>(m_names.size() - entry.nameOffset);
            m_entries.push_back(entry);
        }
    };

    // With threads to spare, the next piece is read while this one is parsed.
    const std::uint64_t perChunk = raw.size() / recordSize;
    const auto countAt = [&](std::uint64_t first) { return std::min<std::uint64_t>(perChunk, m_recordCount - first); };
    std::vector<std::uint8_t> ahead(threads > 1 ? raw.size() : 0);
    // Declared after the buffers and countAt so that it is destroyed first: the future of
    // std::async waits for its task, and an early return must not free what the read still uses.
    std::future<bool> reading;
    const auto readAt = [this, &source, recordSize, &countAt](std::uint64_t first, std::uint8_t *into) {
        return readMft(source, first * recordSize, into, static_cast<std::size_t>(countAt(first) * recordSize));
    };
    for (std::uint64_t first = 0; first < m_recordCount; first += perChunk) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            error = "stopped";
            return false;
        }
        const std::uint64_t count = countAt(first);
        // Waiting here also keeps reads apart: the next one starts after this one ends, as a
        // source has one position or buffer.
        const bool read = reading.valid() ? reading.get() : readAt(first, raw.data());
        if (!read) {
            error = "the volume's file table cannot be read to its end (a truncated image?)";
            return false;
        }
        if (!ahead.empty() && first + perChunk < m_recordCount)
            reading = std::async(std::launch::async, readAt, first + perChunk, ahead.data());
        m_nodes.resize(first + count);
        isDirectory.resize(first + count);
        reparse.resize(first + count);
        // Records do not depend on one another until the tree is built: they are parsed side by
        // side, then taken in table order, so that the result never depends on the threads.
        const auto parse = [&](std::size_t task, std::size_t) {
            // Task 3 takes records 768 to 1023 of the piece. Tasks write separate slots of outcome
            // and parsed, so they need no lock.
            const std::size_t end = std::min<std::size_t>(count, (task + 1) * kRecordsPerTask);
            for (std::size_t i = task * kRecordsPerTask; i < end; ++i) {
                std::uint8_t *bytes = raw.data() + i * recordSize;
                if (std::memcmp(bytes, "FILE", 4) != 0) {
                    outcome[i] = Outcome::never;
                    continue;
                }
                // Fix-ups must come first: until then two bytes in each stride of 512 are check
                // values, not data.
                outcome[i] = applyFixups(bytes, recordSize) && parseRecord(bytes, recordSize, g, parsed[i])
                                 ? Outcome::parsed
                                 : Outcome::torn;
            }
        };
        const std::size_t tasks = (count + kRecordsPerTask - 1) / kRecordsPerTask;
        if (threads > 1 && tasks > 1)
            platform::parallelFor(tasks, threads, nullptr, parse);
        else
            for (std::size_t task = 0; task < tasks; ++task)
                parse(task, 0);
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto number = static_cast<std::uint32_t>(first + i);
            if (outcome[i] == Outcome::never)
                continue;
            if (outcome[i] == Outcome::torn) {
                ++skippedRecords;
                continue;
            }
            Record &record = parsed[i];
            if (!record.inUse)
                continue;
            // A nonzero base marks an extension; its own node stays Unused, and its contents go to
            // the base later.
            if (record.base != 0) {
                extensions.emplace(number, std::move(record));
                continue;
            }
            Node &node = m_nodes[number];
            node.sequence = record.sequence;
            node.length = record.length;
            node.allocated = record.allocated;
            node.modified = record.modified;
            node.kind = File;
            isDirectory[number] = record.directory;
            // Setting the low bit keeps a reparse point with tag 0 apart from 0, which means none;
            // the bit tested later is another one.
            reparse[number] = record.hasReparse ? (record.reparseTag | 1u) : 0;
            addNames(number, record.names);
            if (record.hasList)
                listed.push_back({number, std::move(record.list), std::move(record.listRuns), record.listLength});
        }
        if (!ahead.empty())
            std::swap(raw, ahead); // the piece being read comes next
    }

    // Extension records join the base that lists them; each joins once, so lists that repeat
    // or point at each other cannot loop, and references outside the table are ignored.
    for (Listed &item : listed) {
        // The cap comes before the allocation, so a damaged length cannot ask for huge memory. A
        // list that cannot be read leaves the base with its own contents.
        if (item.list.empty() && !item.runs.empty() && item.length <= kMaxAttributeList) {
            std::vector<std::uint8_t> value(static_cast<std::size_t>(item.length));
            if (readRuns(source, g, item.runs, 0, value.data(), value.size()))
                parseAttributeList(value.data(), value.size(), item.list);
        }
        Node &node = m_nodes[item.record];
        for (const ListEntry &entry : item.list) {
            const std::uint64_t segment = recordOf(entry.segment);
            if (segment == item.record || segment >= m_recordCount)
                continue;
            const auto found = extensions.find(static_cast<std::uint32_t>(segment));
            // The extension must name this record as its base with the same sequence number;
            // otherwise it may belong to an earlier use of the record or to another file.
            if (found == extensions.end() || recordOf(found->second.base) != item.record ||
                sequenceOf(found->second.base) != node.sequence)
                continue;
            Record &ext = found->second;
            if (ext.hasData) {
                // Just the extent at VCN 0, or a resident value, carries the length; allocated
                // bytes add up over the extents.
                if (ext.resident || (!ext.dataRuns.empty() && ext.dataRuns.front().vcn == 0))
                    node.length = ext.length;
                node.allocated += ext.allocated;
            }
            if (ext.hasReparse)
                reparse[item.record] = ext.reparseTag | 1u;
            // These names may land behind those of higher records, which is why build may have to
            // sort.
            addNames(item.record, ext.names);
            extensions.erase(found);
            ++extensionsJoined;
        }
    }

    for (std::uint32_t i = 0; i < m_recordCount; ++i) {
        Node &node = m_nodes[i];
        if (node.kind == Unused)
            continue;
        // The order decides: a junction is flagged as a directory but becomes a Link, so the walk
        // does not enter it, and the low system records stay Metadata whatever else they are.
        if (i < kFirstUserRecord && i != kRoot)
            node.kind = Metadata;
        else if (reparse[i] && (reparse[i] & kNameSurrogate))
            node.kind = Link;
        else if (isDirectory[i])
            node.kind = Folder;
    }
    m_nodes[kRoot].kind = Folder;
    // What $Extend holds ($UsnJrnl, $Quota, $RmMetadata and its folders) is metadata too; its
    // records come after the first sixteen.
    for (bool changed = true; changed;) {
        // One pass is not enough when a child's entry comes before its parent's. A pass that
        // changes something marks at least one more record, so the loop ends.
        changed = false;
        for (const Entry &entry : m_entries) {
            const std::uint64_t parent = recordOf(entry.parentRef);
            if (parent < m_nodes.size() && parent != entry.record && m_nodes[entry.record].kind != Metadata &&
                m_nodes[parent].kind == Metadata && entry.record != kRoot) {
                m_nodes[entry.record].kind = Metadata;
                changed = true;
            }
        }
    }
    return true;
}

// The steps depend on one another: parents need the final kinds, the child index needs parents,
// the walk needs the index, and the sums need the walk's order.
void VolumeTable::build() {
    // Entries grouped by record, so that a record's names are contiguous. They come in record
    // order but for names in extension records; sorting only then spares a copy of them all.
    const auto byRecord = [](const Entry &a, const Entry &b) { return a.record < b.record; };
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byRecord))
        std::stable_sort(m_entries.begin(), m_entries.end(), byRecord);
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        Node &node = m_nodes[entry.record];
        if (node.firstEntry == kNone)
            node.firstEntry = i;
        ++node.entries;
        const std::uint64_t parent = recordOf(entry.parentRef);
        // A folder reused since this name was written has a new sequence number: the name is
        // an orphan, not its child.
        if (parent < m_nodes.size() && parent != entry.record && m_nodes[parent].kind == Folder &&
            m_nodes[parent].sequence == sequenceOf(entry.parentRef))
            entry.parent = static_cast<std::uint32_t>(parent);
    }
    // Counting sort by parent: counts go one slot up, and running sums turn them into starts.
    // Folders with 2, 0 and 3 children give 0, 2, 2, 5, so a folder's children lie between its
    // start and the next.
    m_childStart.assign(m_nodes.size() + 1, 0);
    for (const Entry &entry : m_entries)
        if (entry.parent != kNone)
            ++m_childStart[entry.parent + 1];
    for (std::size_t i = 1; i < m_childStart.size(); ++i)
        m_childStart[i] += m_childStart[i - 1];
    m_children.assign(m_childStart.back(), 0);
    {
        std::vector<std::uint32_t> fill(m_childStart.begin(), m_childStart.end() - 1);
        for (std::uint32_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].parent != kNone)
                m_children[fill[m_entries[i].parent]++] = i;
    }

    // Folders in breadth-first order from the root; a folder is entered once, by its first name.
    std::vector<std::uint32_t> order{kRoot};
    std::vector<std::uint32_t> depth(m_nodes.size(), 0);
    std::vector<std::uint32_t> up(m_nodes.size(), kNone);
    m_nodes[kRoot].reached = true;
    // order grows inside the loop, so it is indexed, not iterated. The reached flag lets a folder
    // in once, so a cycle in damaged data ends.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t folder = order[k];
        for (std::uint32_t c = m_childStart[folder]; c < m_childStart[folder + 1]; ++c) {
            const std::uint32_t record = m_entries[m_children[c]].record;
            Node &node = m_nodes[record];
            if (node.kind == Metadata || (folder == kRoot && record < kFirstUserRecord))
                continue;
            if (node.kind == Folder && !node.reached) {
                node.reached = true;
                depth[record] = depth[folder] + 1;
                up[record] = folder;
                order.push_back(record);
            } else if (node.kind != Folder) {
                node.reached = true;
            }
        }
    }

    // A hard-linked file's bytes count in the lowest folder that holds all of its names.
    std::vector<std::uint64_t> allocation(m_nodes.size(), 0);
    for (std::uint32_t record = 0; record < m_nodes.size(); ++record) {
        const Node &node = m_nodes[record];
        if (node.kind != File || !node.reached)
            continue;
        // A file of 100 bytes named in /a/b and /a/c adds 100 to the length of both, but its
        // clusters go to /a alone. Names in unreached folders do not count.
        std::uint32_t common = kNone;
        for (std::uint32_t e = node.firstEntry; e < node.firstEntry + node.entries; ++e) {
            std::uint32_t folder = m_entries[e].parent;
            if (folder == kNone || !m_nodes[folder].reached)
                continue;
            ++files;
            totalLength += node.length;
            if (common == kNone) {
                common = folder;
                continue;
            }
            // Climbs to equal depth, then both sides together. It ends at the root at the latest,
            // since up leads there from a reached folder.
            while (depth[folder] > depth[common])
                folder = up[folder];
            while (depth[common] > depth[folder])
                common = up[common];
            while (folder != common) {
                folder = up[folder];
                common = up[common];
            }
        }
        if (common != kNone)
            allocation[common] += node.allocated;
    }
    // File allocations are already in allocation, so a folder's own figures can give way to its
    // sums.
    for (std::uint32_t record = 0; record < m_nodes.size(); ++record) {
        Node &node = m_nodes[record];
        if (node.kind == Metadata)
            metadataLength += node.length;
        if (node.kind == Folder) {
            node.length = 0;
            node.allocated = allocation[record];
        }
    }
    // Backwards through the breadth-first order, subfolders come before the folder that holds
    // them, so a folder's sum is complete when it is passed up. Allocated bytes were placed once
    // above and are just handed on; lengths are added per name.
    for (std::size_t k = order.size(); k-- > 0;) {
        const std::uint32_t folder = order[k];
        for (std::uint32_t c = m_childStart[folder]; c < m_childStart[folder + 1]; ++c) {
            const std::uint32_t record = m_entries[m_children[c]].record;
            const Node &node = m_nodes[record];
            if (node.kind == File && node.reached)
                m_nodes[folder].length += node.length;
        }
        if (folder != kRoot) {
            m_nodes[up[folder]].length += m_nodes[folder].length;
            m_nodes[up[folder]].allocated += m_nodes[folder].allocated;
        }
    }
    folders = order.size() - 1;
    totalAllocated = m_nodes[kRoot].allocated;
    for (const Entry &entry : m_entries) {
        const Node &node = m_nodes[entry.record];
        // Counts names, not records: a file with one lost and one good name adds one orphan.
        if (entry.parent == kNone && node.kind != Metadata && entry.record != kRoot)
            ++orphans;
    }
    m_childStart.shrink_to_fit();
}

// Gives indexes into m_entries, not record numbers, because one record may appear under several
// names. A folder the walk did not reach gives an empty list.
std::vector<std::uint32_t> VolumeTable::childrenOf(std::uint32_t folder) const {
    std::vector<std::uint32_t> out;
    if (folder + 1 >= m_childStart.size() || m_nodes[folder].kind != Folder || !m_nodes[folder].reached)
        return out;
    for (std::uint32_t c = m_childStart[folder]; c < m_childStart[folder + 1]; ++c) {
        const std::uint32_t record = m_entries[m_children[c]].record;
        if (m_nodes[record].reached && m_nodes[record].kind != Metadata &&
            !(folder == kRoot && record < kFirstUserRecord))
            out.push_back(m_children[c]);
    }
    return out;
}

// Only A to Z are folded; other letters must match byte for byte. Empty parts and "." are skipped,
// so an empty path gives the root. A link on the way is not followed and gives kNone.
std::uint32_t VolumeTable::folderAt(const std::string &path, char separator) const {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
    const auto same = [&lower](const std::string &a, const std::string &b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [&lower](char x, char y) { return lower(x) == lower(y); });
    };
    std::uint32_t folder = kRoot;
    std::size_t at = 0;
    while (at <= path.size()) {
        // Without a further separator, find gives npos and min turns it into the path's end:
        // "Users/me" yields 0 to 5 and 6 to 8, then at is 9 and the loop stops.
        const std::size_t end = std::min(path.find(separator, at), path.size());
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        std::uint32_t next = kNone;
        for (const std::uint32_t index : childrenOf(folder)) {
            const Entry &entry = m_entries[index];
            if (m_nodes[entry.record].kind == Folder && same(name(entry), part)) {
                next = entry.record;
                break;
            }
        }
        if (next == kNone)
            return kNone;
        folder = next;
    }
    return folder;
}

// Climbs from the entry's own parent by each folder's first name, so a name directly in folder
// counts as below it. The folder's test comes before the root's, or nothing would be below the
// root. The guard ends a climb caught in a cycle.
bool VolumeTable::isBelow(const Entry &entry, std::uint32_t folder) const {
    std::uint32_t at = entry.parent;
    for (std::size_t guard = 0; at != kNone && guard < m_nodes.size(); ++guard) {
        if (at == folder)
            return true;
        if (at == kRoot || m_nodes[at].firstEntry == kNone)
            return false;
        at = m_entries[m_nodes[at].firstEntry].parent;
    }
    return false;
}

// Collects names from the entry upwards, then joins them from the other end. The root adds
// nothing, so a path reads Users/me with no leading separator; an orphan's path starts at the
// highest folder still linked.
std::string VolumeTable::pathOf(const Entry &entry, char separator) const {
    std::vector<const Entry *> parts{&entry};
    std::uint32_t folder = entry.parent;
    // Bounded by the table's size, in case a damaged table makes a cycle the walk did not see.
    for (std::size_t guard = 0; folder != kRoot && folder != kNone && guard < m_nodes.size(); ++guard) {
        const Node &node = m_nodes[folder];
        if (node.firstEntry == kNone)
            break;
        parts.push_back(&m_entries[node.firstEntry]);
        folder = m_entries[node.firstEntry].parent;
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty())
            path += separator;
        path += name(**it);
    }
    return path;
}

} // namespace quenra::fs::ntfs
