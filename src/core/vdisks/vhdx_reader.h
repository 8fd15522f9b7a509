#pragma once

// Reads what a VHDX file says about itself, from the structures of the published format: the
// file type identifier, the two headers (the valid one with the higher sequence number is
// current), the region table and, in the metadata region, the Virtual Disk Size item. Plain
// C++ with no Qt types, so that it can be fuzzed alone; it only reads.

#include "fs/native_path.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quenra::vdisks {

struct VhdxInfo {
    bool valid = false;
    bool opened = true;            // false when the file could not be opened (another program holds it)
    std::string problem;           // why the file is not a usable VHDX; empty when valid
    std::uint64_t virtualSize = 0; // bytes the disk offers to the system inside it
    int currentHeader = 0;         // 1 or 2
    std::uint64_t sequenceNumber = 0;
    bool logPending = false; // the header names a log not yet replayed: the file was not closed cleanly
};

// Reads n bytes at offset into buffer; false when the file holds fewer.
using ReadAt = std::function<bool(std::uint64_t offset, void *buffer, std::size_t n)>;

// The one reading, over any source of bytes of a file fileSize bytes long.
VhdxInfo readVhdx(const ReadAt &read, std::uint64_t fileSize);
// The same over bytes in memory.
VhdxInfo readVhdx(const unsigned char *data, std::size_t size);
// The same over a file, opened for reading only and shared with its other users.
VhdxInfo readVhdxFile(const fs::NativeString &path);

// CRC-32C (Castagnoli), the checksum of the format's headers and tables.
std::uint32_t crc32c(const unsigned char *data, std::size_t size);

} // namespace quenra::vdisks
