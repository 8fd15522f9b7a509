/*
 * Turns raw NTFS bytes into plain structures, checking lengths and offsets against the buffer
 * before they are used. parseBootSector comes first, because its Geometry gives parseRecord the
 * cluster size and count. A file record then passes through applyFixups and parseRecord in that
 * order; parseRecord calls decodeRuns for attributes stored outside the record and
 * parseAttributeList for a list stored inside it. mergeExtension folds a second parsed record into
 * its base. Nothing here reads a volume or keeps state between calls.
 */
#include "fs/ntfs/records.h"

#include <cstring>

namespace quenra::fs::ntfs {

namespace {

// Copies instead of casting, since an on-disk field may lie at an address not aligned for T.
template <class T> T get(const std::uint8_t *p) {
    T value;
    std::memcpy(&value, p, sizeof value); // little-endian hosts only, as every Windows machine
    return value;
}

constexpr std::uint32_t kStandardInformation = 0x10;
constexpr std::uint32_t kAttributeList = 0x20;
constexpr std::uint32_t kFileName = 0x30;
constexpr std::uint32_t kData = 0x80;
constexpr std::uint32_t kReparsePoint = 0xC0;
constexpr std::uint32_t kEnd = 0xFFFFFFFF;
constexpr std::size_t kFixupStride = 512;

// Zero is ruled out first, because the bit test alone would accept it.
bool isPowerOfTwo(std::uint64_t v) { return v && !(v & (v - 1)); }

} // namespace

bool parseBootSector(const std::uint8_t *d, std::size_t size, Geometry &out, std::string &error) {
    if (size < 512 || std::memcmp(d + 3, "NTFS    ", 8) != 0) {
        error = "not an NTFS volume";
        return false;
    }
    const std::uint32_t sector = get<std::uint16_t>(d + 0x0B);
    const std::uint8_t perClusterCode = d[0x0D];
    if (sector < 256 || sector > 4096 || !isPowerOfTwo(sector)) {
        error = "the NTFS boot sector gives an impossible sector size";
        return false;
    }
    // Clusters beyond 128 sectors are written as a negative power of two.
    std::uint64_t cluster = 0;
    if (perClusterCode <= 0x80)
        cluster = std::uint64_t(sector) * perClusterCode;
    else if (256 - perClusterCode <= 31)
        cluster = std::uint64_t(1) << (256 - perClusterCode);
    // A code that neither branch accepts leaves cluster at 0 and fails the first test.
    if (cluster < sector || !isPowerOfTwo(cluster) || cluster > (2u << 20)) {
        error = "the NTFS boot sector gives an impossible cluster size";
        return false;
    }
    // A signed byte: positive counts clusters, negative is a power of two in bytes. 0xF6 reads as
    // -10 and gives 1024 bytes; 1 with 4096-byte clusters gives 4096.
    const auto perRecord = static_cast<std::int8_t>(d[0x40]);
    std::uint64_t record = 0;
    if (perRecord > 0)
        record = cluster * std::uint64_t(perRecord);
    else if (perRecord < 0 && -perRecord <= 20)
        record = std::uint64_t(1) << (-perRecord);
    if (record < 512 || record > 65536 || !isPowerOfTwo(record)) {
        error = "the NTFS boot sector gives an impossible file record size";
        return false;
    }
    const std::uint64_t sectors = get<std::uint64_t>(d + 0x28);
    out.bytesPerSector = sector;
    out.clusterSize = static_cast<std::uint32_t>(cluster);
    out.recordSize = static_cast<std::uint32_t>(record);
    // The cluster is at least one sector, so the inner division cannot yield 0: with 512-byte
    // sectors and 4096-byte clusters, 8000 sectors make 1000 clusters.
    out.clusterCount = sectors / (cluster / sector);
    out.mftCluster = get<std::uint64_t>(d + 0x30);
    if (out.clusterCount == 0 || out.mftCluster >= out.clusterCount) {
        error = "the NTFS boot sector places the file table outside the volume";
        return false;
    }
    return true;
}

// The high half of a run's first byte counts its offset bytes, the low half its length bytes. The
// bytes 11 08 64 11 04 F6 00 (hex) give 8 clusters at LCN 100, then 4 at LCN 90, because an offset
// is relative to the run before it. Runs decoded before a failure stay in out.
bool decodeRuns(const std::uint8_t *d, std::size_t size, std::uint64_t firstVcn, std::uint64_t clusterCount,
                std::vector<Run> &out) {
    std::size_t at = 0;
    std::int64_t lcn = 0;
    std::uint64_t vcn = firstVcn;
    while (at < size && d[at] != 0) {
        const unsigned lengthBytes = d[at] & 0x0F;
        const unsigned offsetBytes = d[at] >> 4;
        ++at;
        if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || size - at < lengthBytes + offsetBytes)
            return false;
        std::uint64_t length = 0;
        for (unsigned i = 0; i < lengthBytes; ++i)
            length |= std::uint64_t(d[at + i]) << (8 * i);
        at += lengthBytes;
        // A hole may be longer than the volume; clusters that are there may not.
        if (length == 0 || length > (std::uint64_t(1) << 62) || vcn + length > (std::uint64_t(1) << 62))
            return false;
        Run run;
        run.vcn = vcn;
        run.length = length;
        // A hole has no offset and leaves lcn alone, so the next offset counts from the last run
        // that has clusters.
        if (offsetBytes == 0) {
            run.sparse = true;
        } else {
            std::uint64_t delta = 0;
            for (unsigned i = 0; i < offsetBytes; ++i)
                delta |= std::uint64_t(d[at + i]) << (8 * i);
            // F6 in one byte becomes -10, not 246; with 8 bytes the sign is already in place, and
            // shifting by 64 would be undefined.
            if (offsetBytes < 8 && (delta >> (8 * offsetBytes - 1)) & 1)
                delta |= ~std::uint64_t(0) << (8 * offsetBytes); // sign-extend
            at += offsetBytes;
            lcn = static_cast<std::int64_t>(static_cast<std::uint64_t>(lcn) + delta);
            if (lcn < 0 || std::uint64_t(lcn) >= clusterCount || length > clusterCount - std::uint64_t(lcn))
                return false;
            run.lcn = static_cast<std::uint64_t>(lcn);
        }
        out.push_back(run);
        vcn += length;
    }
    return true;
}

// A writer puts one check value in the last two bytes of each 512-byte stride and keeps the
// displaced bytes in an array: its first item is the check value, the rest the originals. A
// 1024-byte record has 3 items and is mended at bytes 510 and 1022. Run it once per read:
// afterwards the ends hold data, no longer the check value.
bool applyFixups(std::uint8_t *r, std::size_t size) {
    if (size < kFixupStride || size % kFixupStride != 0)
        return false;
    const std::uint16_t offset = get<std::uint16_t>(r + 4);
    const std::uint16_t count = get<std::uint16_t>(r + 6);
    if (count != size / kFixupStride + 1 || offset % 2 != 0 || offset < 0x28 || offset + 2u * count > size)
        return false;
    const std::uint8_t *usa = r + offset;
    for (std::size_t i = 1; i < count; ++i) {
        std::uint8_t *tail = r + i * kFixupStride - 2;
        if (tail[0] != usa[0] || tail[1] != usa[1])
            return false; // a sector written apart from the rest
        tail[0] = usa[2 * i];
        tail[1] = usa[2 * i + 1];
    }
    return true;
}

bool parseAttributeList(const std::uint8_t *d, std::size_t size, std::vector<ListEntry> &out) {
    std::size_t at = 0;
    // A tail shorter than the smallest entry is ignored, and an empty list is valid.
    while (size - at >= 0x1A) {
        const std::uint16_t length = get<std::uint16_t>(d + at + 4);
        if (length < 0x1A || length > size - at)
            return false;
        ListEntry entry;
        entry.type = get<std::uint32_t>(d + at);
        entry.segment = get<std::uint64_t>(d + at + 0x10);
        out.push_back(entry);
        at += length;
    }
    return true;
}

bool parseRecord(const std::uint8_t *d, std::size_t size, const Geometry &geometry, Record &out) {
    // Callers may pass a Record used before, so old names and runs must go first.
    out = Record{};
    if (size < 0x30 || std::memcmp(d, "FILE", 4) != 0)
        return false;
    const std::uint16_t flags = get<std::uint16_t>(d + 0x16);
    out.inUse = flags & 1;
    out.directory = flags & 2;
    out.sequence = get<std::uint16_t>(d + 0x10);
    out.base = get<std::uint64_t>(d + 0x20);
    // A free record is well formed but its attributes are not read: true here does not mean in
    // use.
    if (!out.inUse)
        return true;
    std::size_t at = get<std::uint16_t>(d + 0x14);
    const std::size_t used = std::min<std::size_t>(get<std::uint32_t>(d + 0x18), size);
    bool dataLengthSeen = false;
    // Each attribute is at least 16 bytes long, so a record holds a bounded number of them.
    while (at + 8 <= used) {
        const std::uint32_t type = get<std::uint32_t>(d + at);
        if (type == kEnd)
            break;
        const std::uint32_t length = get<std::uint32_t>(d + at + 4);
        // At least 0x18 bytes hold the resident header fields read below, and a length of 0 would
        // keep the loop in place.
        if (length < 0x18 || length % 8 != 0 || length > used - at)
            return false;
        const std::uint8_t *a = d + at;
        const bool nonResident = a[8] != 0;
        const std::uint8_t nameLength = a[9];
        const std::uint16_t attrFlags = get<std::uint16_t>(a + 0x0C);
        if (nameLength && get<std::uint16_t>(a + 0x0A) + 2u * nameLength > length)
            return false;
        const std::uint8_t *value = nullptr;
        std::uint32_t valueLength = 0;
        std::vector<Run> runs;
        std::uint64_t lowestVcn = 0, allocatedSize = 0, dataSize = 0;
        if (!nonResident) {
            valueLength = get<std::uint32_t>(a + 0x10);
            const std::uint16_t valueOffset = get<std::uint16_t>(a + 0x14);
            if (valueOffset > length || valueLength > length - valueOffset)
                return false;
            value = a + valueOffset;
        } else {
            if (length < 0x40)
                return false;
            lowestVcn = get<std::uint64_t>(a + 0x10);
            const std::uint16_t runsOffset = get<std::uint16_t>(a + 0x20);
            allocatedSize = get<std::uint64_t>(a + 0x28);
            dataSize = get<std::uint64_t>(a + 0x30);
            if (runsOffset < 0x40 || runsOffset > length)
                return false;
            if (!decodeRuns(a + runsOffset, length - runsOffset, lowestVcn, geometry.clusterCount, runs))
                return false;
        }
        (void)attrFlags;
        (void)allocatedSize;
        switch (type) {
        case kStandardInformation:
            if (value && valueLength >= 16)
                out.modified = get<std::int64_t>(value + 8);
            break;
        case kFileName: {
            if (!value || valueLength < 0x42)
                return false;
            const std::uint8_t chars = value[0x40];
            if (chars == 0 || 0x42u + 2u * chars > valueLength)
                return false;
            FileName name;
            name.parent = get<std::uint64_t>(value);
            name.nameSpace = value[0x41];
            name.name.resize(chars);
            std::memcpy(name.name.data(), value + 0x42, 2u * chars);
            out.names.push_back(std::move(name));
            break;
        }
        case kData:
            if (nameLength != 0)
                break; // a named stream: not what a listing shows as the file's size
            out.hasData = true;
            if (value) {
                out.resident = true;
                out.length = valueLength;
                dataLengthSeen = true;
            } else {
                // Only the extent at VCN 0 gives the length; a record holding just a later extent
                // leaves it at 0 for the caller to fill.
                if (lowestVcn == 0 && !dataLengthSeen) {
                    out.length = dataSize;
                    dataLengthSeen = true;
                }
                // Holes take no disk space: a run of 10 clusters and a hole of 90, with 4096-byte
                // clusters, allocate 40960 bytes. A resident value adds nothing.
                for (const Run &run : runs)
                    if (!run.sparse)
                        out.allocated += run.length * geometry.clusterSize;
                out.dataRuns.insert(out.dataRuns.end(), runs.begin(), runs.end());
            }
            break;
        case kReparsePoint:
            out.hasReparse = true;
            if (value && valueLength >= 4)
                out.reparseTag = get<std::uint32_t>(value);
            break;
        case kAttributeList:
            out.hasList = true;
            // An inline list is parsed now; one stored in clusters is handed over as runs and a
            // length, since no byte source is at hand.
            if (value) {
                if (!parseAttributeList(value, valueLength, out.list))
                    return false;
            } else {
                out.listRuns = std::move(runs);
                out.listLength = dataSize;
            }
            break;
        default:
            break;
        }
        at += length;
    }
    return true;
}

// The caller must have checked that ext belongs to base. Runs are appended unsorted, and base
// keeps its own flags, sequence, modified time and attribute list.
void mergeExtension(Record &base, Record &&ext) {
    for (FileName &name : ext.names)
        base.names.push_back(std::move(name));
    if (ext.hasData) {
        // The extent that starts at VCN 0 carries the stream's length.
        const bool first = !ext.dataRuns.empty() && ext.dataRuns.front().vcn == 0;
        if (!base.hasData || first || ext.resident)
            base.length = ext.length;
        base.hasData = true;
        base.resident = base.resident || ext.resident;
        base.allocated += ext.allocated;
        base.dataRuns.insert(base.dataRuns.end(), ext.dataRuns.begin(), ext.dataRuns.end());
    }
    if (ext.hasReparse) {
        base.hasReparse = true;
        base.reparseTag = ext.reparseTag;
    }
}

} // namespace quenra::fs::ntfs
