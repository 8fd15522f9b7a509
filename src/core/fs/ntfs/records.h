#pragma once

// The on-disk structures of NTFS, parsed from bytes with every length and offset checked: a
// damaged or hostile record is rejected, never read past.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quenra::fs::ntfs {

struct Geometry {
    std::uint32_t bytesPerSector = 0;
    std::uint32_t clusterSize = 0;
    std::uint32_t recordSize = 0;
    std::uint64_t clusterCount = 0;
    std::uint64_t mftCluster = 0;
};

// The boot sector (at least 512 bytes); false with a reason when it is not NTFS.
bool parseBootSector(const std::uint8_t *data, std::size_t size, Geometry &out, std::string &error);

struct Run {
    std::uint64_t vcn = 0;
    std::uint64_t lcn = 0; // meaningless when sparse
    std::uint64_t length = 0;
    bool sparse = false;
};

// A mapping pairs array; every run must lie inside clusterCount clusters. Appends to out.
bool decodeRuns(const std::uint8_t *data, std::size_t size, std::uint64_t firstVcn, std::uint64_t clusterCount,
                std::vector<Run> &out);

// Replaces the update sequence in place; false when the record is torn or its array is invalid.
bool applyFixups(std::uint8_t *record, std::size_t size);

constexpr std::uint64_t kRecordMask = 0x0000FFFFFFFFFFFFull;
inline std::uint64_t recordOf(std::uint64_t reference) { return reference & kRecordMask; }
inline std::uint16_t sequenceOf(std::uint64_t reference) { return static_cast<std::uint16_t>(reference >> 48); }

struct FileName {
    std::uint64_t parent = 0; // reference: record and sequence
    std::uint8_t nameSpace = 0; // 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS
    std::u16string name;
};

struct ListEntry {
    std::uint32_t type = 0;
    std::uint64_t segment = 0; // reference of the record that holds the attribute
};

// What one file record says, its extension records not yet merged in.
struct Record {
    bool inUse = false;
    bool directory = false;
    std::uint16_t sequence = 0;
    std::uint64_t base = 0; // reference of the base record; 0 for a base record
    std::vector<FileName> names;
    bool hasData = false;      // the unnamed $DATA stream, or its first extent, was seen
    std::uint64_t length = 0;  // from the extent starting at VCN 0
    std::uint64_t allocated = 0; // bytes of the clusters the stream's runs hold
    bool resident = false;
    std::vector<Run> dataRuns; // the unnamed stream's runs (used for $MFT itself)
    std::uint32_t reparseTag = 0;
    bool hasReparse = false;
    std::int64_t modified = 0; // FILETIME, from $STANDARD_INFORMATION
    // The attribute list: resident entries, or where it lies when it is not resident.
    std::vector<ListEntry> list;
    std::vector<Run> listRuns;
    std::uint64_t listLength = 0;
    bool hasList = false;
};

// A record whose fix-ups are already applied. False when it is not a usable file record.
bool parseRecord(const std::uint8_t *data, std::size_t size, const Geometry &geometry, Record &out);
// The entries of an attribute list value.
bool parseAttributeList(const std::uint8_t *data, std::size_t size, std::vector<ListEntry> &out);

// Merges what an extension record holds into its base.
void mergeExtension(Record &base, Record &&extension);

} // namespace quenra::fs::ntfs
