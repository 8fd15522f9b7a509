/*
 * Finds the virtual size of a VHDX file by following its structures: the identifier, the current
 * header, a region table, the metadata region and the Virtual Disk Size item in it. The walk stops
 * at the first structure that does not hold up and says why in problem. It reads through a ReadAt
 * callback, so the same code serves a memory buffer and an open file, and it never writes. Offsets
 * and lengths found in the file are checked against their limits before they are followed.
 */
#include "vdisks/vhdx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quenra::vdisks {

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kHeaderOffsets[2] = {64 * kKiB, 128 * kKiB};
constexpr std::uint64_t kRegionTableOffsets[2] = {192 * kKiB, 256 * kKiB};
constexpr std::size_t kHeaderSize = 4 * kKiB;
constexpr std::size_t kTableSize = 64 * kKiB; // a region table and a metadata table alike
// This bound keeps the entry loops inside the 64 KiB table buffers: 16 + 32 * 2047 is 65520 for a
// region table, and 32 + 32 * 2047 is exactly 65536 for the metadata table.
constexpr std::uint32_t kMaxEntries = 2047;
// The largest virtual disk the format allows.
constexpr std::uint64_t kMaxVirtualSize = 64 * kMiB * kMiB;

using Guid = std::array<unsigned char, 16>;

// A GUID as the format stores it: the first three fields little-endian, the rest as written.
constexpr Guid guid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d) {
    Guid g{};
    // The lowest byte goes first, so 0x8B7CA206 is stored as 06 A2 7C 8B.
    for (int i = 0; i < 4; ++i)
        g[i] = static_cast<unsigned char>(a >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        g[4 + i] = static_cast<unsigned char>(b >> (8 * i));
        g[6 + i] = static_cast<unsigned char>(c >> (8 * i));
    }
    // The last eight bytes run the other way, highest first: a value beginning 0xB8FE is stored as
    // B8 FE.
    for (int i = 0; i < 8; ++i)
        g[8 + i] = static_cast<unsigned char>(d >> (8 * (7 - i)));
    return g;
}

constexpr Guid kMetadataRegion = guid(0x8B7CA206, 0x4790, 0x4B9A, 0xB8FE575F050F886EULL);
constexpr Guid kVirtualDiskSize = guid(0x2FA54224, 0xCD1B, 0x4876, 0xB2115DBED83BF4B8ULL);

// Builds the number from the last byte down to the first, so the bytes 01 02 give 0x0201 whatever
// the host's byte order or the pointer's alignment. bytes may be at most 8.
std::uint64_t le(const unsigned char *p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool sameGuid(const unsigned char *p, const Guid &g) {
    return std::memcmp(p, g.data(), g.size()) == 0;
}

// A structure whose checksum field (at 4) is computed with that field as zero.
bool checksumMatches(std::vector<unsigned char> block) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Mutated input almost never carries a right checksum: the fuzz build looks past them at
    // what the structures hold.
    return true;
#endif
    // The stored value must be read before the field is zeroed. block is a copy, so the caller's
    // data keeps its checksum. It has to be the whole structure, as the sum covers every byte of
    // it.
    const std::uint32_t stored = static_cast<std::uint32_t>(le(block.data() + 4, 4));
    std::memset(block.data() + 4, 0, 4);
    return crc32c(block.data(), block.size()) == stored;
}

struct Header {
    bool valid = false;
    std::uint64_t sequence = 0;
    bool logPending = false;
};

// Returns a header with valid false when the read, the signature, the checksum or the version
// fails; the caller then relies on the other copy.
Header readHeader(const ReadAt &read, std::uint64_t offset) {
    std::vector<unsigned char> block(kHeaderSize);
    Header h;
    if (!read(offset, block.data(), block.size()) || std::memcmp(block.data(), "head", 4) != 0 ||
        !checksumMatches(block))
        return h;
    // Version 1 is the only one defined.
    if (le(block.data() + 66, 2) != 1)
        return h;
    h.valid = true;
    h.sequence = le(block.data() + 8, 8);
    const unsigned char *logGuid = block.data() + 48;
    // A log id with a nonzero byte means the log may hold changes not yet applied. This is only
    // reported; the log is not replayed.
    h.logPending = std::any_of(logGuid, logGuid + 16, [](unsigned char c) { return c != 0; });
    return h;
}

struct Region {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The metadata region from one copy of the region table; problem says why there is none.
bool readRegionTable(const ReadAt &read, std::uint64_t offset, std::uint64_t fileSize, Region &metadata,
                     std::string &problem) {
    // metadata can be filled in even when false is returned, so use it only after true.
    std::vector<unsigned char> table(kTableSize);
    if (!read(offset, table.data(), table.size()) || std::memcmp(table.data(), "regi", 4) != 0 ||
        !checksumMatches(table)) {
        problem = "the region table is damaged";
        return false;
    }
    const std::uint64_t count = le(table.data() + 8, 4);
    if (count > kMaxEntries) {
        problem = "the region table is damaged";
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        // Entries follow a 16-byte table header and take 32 bytes each: the type id, then the
        // offset at 16 and the length at 24.
        const unsigned char *entry = table.data() + 16 + 32 * i;
        if (!sameGuid(entry, kMetadataRegion))
            continue;
        // In the test below, offset > fileSize has to come before fileSize - offset, which would
        // otherwise wrap around. The minimum length guarantees that the 64 KiB metadata table fits
        // in the region.
        metadata.offset = le(entry + 16, 8);
        metadata.length = le(entry + 24, 4);
        // Regions lie on 1 MiB boundaries, inside the file.
        if (metadata.offset < kMiB || metadata.offset % kMiB != 0 || metadata.length < kTableSize ||
            metadata.offset > fileSize || metadata.length > fileSize - metadata.offset) {
            problem = "the metadata region lies outside the file";
            return false;
        }
        return true;
    }
    problem = "the region table has no metadata region";
    return false;
}

// Serves only to give a clearer message once the VHDX identifier is missing. The size test keeps
// fileSize - 512 from wrapping on a tiny file.
bool looksLikeVhd(const ReadAt &read, std::uint64_t fileSize) {
    char cookie[8];
    // A VHD ends with its footer; a dynamic one also starts with a copy of it.
    if (read(0, cookie, 8) && std::memcmp(cookie, "conectix", 8) == 0)
        return true;
    return fileSize >= 512 && read(fileSize - 512, cookie, 8) && std::memcmp(cookie, "conectix", 8) == 0;
}

} // namespace

// CRC-32C, one byte at a time through a table built on the first call. The register starts with
// all bits set and is inverted at the end, so empty input gives 0.
std::uint32_t crc32c(const unsigned char *data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight shifts work out what one byte value does to the register, so the loop over the
            // data needs a single lookup per byte.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

VhdxInfo readVhdx(const ReadAt &read, std::uint64_t fileSize) {
    VhdxInfo info;
    char signature[8];
    // Tested before the file's length, so that a short VHD is still named as one.
    if (!read(0, signature, 8) || std::memcmp(signature, "vhdxfile", 8) != 0) {
        info.problem = looksLikeVhd(read, fileSize) ? "a VHD file (the older format), not VHDX"
                                                    : "not a VHDX file (no \"vhdxfile\" identifier)";
        return info;
    }
    // Identifier, two headers, two region tables: the first 320 KiB, then at least 1 MiB.
    if (fileSize < kMiB) {
        info.problem = "too short for a VHDX file";
        return info;
    }
    const Header first = readHeader(read, kHeaderOffsets[0]);
    const Header second = readHeader(read, kHeaderOffsets[1]);
    if (!first.valid && !second.valid) {
        info.problem = "both VHDX headers are damaged";
        return info;
    }
    // The higher sequence number wins between two valid headers: 7 and 8 select the second, while
    // equal numbers keep the first. A damaged header loses whatever its number.
    const bool useSecond = second.valid && (!first.valid || second.sequence > first.sequence);
    const Header &current = useSecond ? second : first;
    info.currentHeader = useSecond ? 2 : 1;
    info.sequenceNumber = current.sequence;
    // A pending log does not make the file invalid; the walk goes on.
    info.logPending = current.logPending;

    // The two copies of the region table are the same; the second serves when the first is damaged.
    Region metadata;
    std::string problem;
    // The second copy is read only if the first fails. When both fail, problem holds the reason
    // from the second.
    if (!readRegionTable(read, kRegionTableOffsets[0], fileSize, metadata, problem) &&
        !readRegionTable(read, kRegionTableOffsets[1], fileSize, metadata, problem)) {
        info.problem = problem;
        return info;
    }

    std::vector<unsigned char> table(kTableSize);
    if (!read(metadata.offset, table.data(), table.size()) || std::memcmp(table.data(), "metadata", 8) != 0) {
        info.problem = "the metadata table is damaged";
        return info;
    }
    // The count here is two bytes at offset 10, unlike the four bytes at 8 in a region table.
    const std::uint64_t count = le(table.data() + 10, 2);
    if (count > kMaxEntries) {
        info.problem = "the metadata table is damaged";
        return info;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char *entry = table.data() + 32 + 32 * i;
        if (!sameGuid(entry, kVirtualDiskSize))
            continue;
        // The item's offset counts from the start of the region: with the region at 2097152 and an
        // offset of 65536, the value is read at 2162688. Both fields are 32 bits wide, so their
        // 64-bit sum below cannot wrap.
        const std::uint64_t offset = le(entry + 16, 4);
        const std::uint64_t length = le(entry + 20, 4);
        // Items lie after the table, inside the region.
        if (length != 8 || offset < kTableSize || offset + length > metadata.length) {
            info.problem = "the Virtual Disk Size item is damaged";
            return info;
        }
        unsigned char value[8];
        if (!read(metadata.offset + offset, value, 8)) {
            info.problem = "the Virtual Disk Size item lies outside the file";
            return info;
        }
        info.virtualSize = le(value, 8);
        if (info.virtualSize == 0 || info.virtualSize > kMaxVirtualSize) {
            info.problem = "the Virtual Disk Size item holds an impossible size";
            // Cleared so that a caller who overlooks valid does not pick up the impossible size.
            info.virtualSize = 0;
            return info;
        }
        // The one place that sets valid, reached only after the size has passed its range test.
        info.valid = true;
        return info;
    }
    info.problem = "the metadata has no Virtual Disk Size item";
    return info;
}

VhdxInfo readVhdx(const unsigned char *data, std::size_t size) {
    return readVhdx(
        [data, size](std::uint64_t offset, void *buffer, std::size_t n) {
            // The order keeps size - offset from wrapping. With 100 bytes, a read of 8 at 96 is
            // refused because only 4 are left.
            if (offset > size || n > size - offset)
                return false;
            std::memcpy(buffer, data + offset, n);
            return true;
        },
        size);
}

VhdxInfo readVhdxFile(const fs::NativeString &path) {
    const std::filesystem::path file(path);
    std::error_code error;
    // With an error code the call does not throw; a failure is handled together with a failed open
    // below.
    const std::uint64_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) {
        VhdxInfo info;
        // Lets the caller tell a file that cannot be opened, perhaps held by a running system,
        // from one whose contents are damaged.
        info.opened = false;
        info.problem = "the file cannot be opened for reading";
        return info;
    }
    return readVhdx(
        [&in](std::uint64_t offset, void *buffer, std::size_t n) {
            // A short read leaves the stream in a failed state in which later reads would fail
            // too, so it is cleared before each seek.
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(static_cast<char *>(buffer), static_cast<std::streamsize>(n));
            // A partial read counts as a failure, so the parser never works on a half-filled
            // buffer.
            return in.gcount() == static_cast<std::streamsize>(n);
        },
        size);
}

} // namespace quenra::vdisks
