// Mutated file records, run lists, attribute lists, boot sectors and whole small volumes, parsed
// as the table reader parses them. The first byte chooses which; the rest is the structure.

#include "fs/ntfs/records.h"
#include "fs/ntfs/volume_table.h"

#include <cstring>
#include <vector>

using namespace quenra::fs::ntfs;

namespace {

// A whole volume in memory: a small one holds its boot sector and table in a few kilobytes.
class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool read(std::uint64_t offset, void *buffer, std::size_t length) override {
        if (offset > m_size || length > m_size - offset)
            return false;
        std::memcpy(buffer, m_data + offset, length);
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0] % 5;
    ++data;
    --size;
    Geometry g;
    g.bytesPerSector = 512;
    g.clusterSize = 4096;
    g.recordSize = 1024;
    g.clusterCount = 1 << 20;
    switch (mode) {
    case 0: {
        // A record of one of the sizes NTFS writes, fix-ups first as the reader does.
        for (std::size_t recordSize : {std::size_t(1024), std::size_t(4096)}) {
            if (size < recordSize)
                break;
            std::vector<std::uint8_t> record(data, data + recordSize);
            Record parsed;
            if (applyFixups(record.data(), record.size()) && parseRecord(record.data(), record.size(), g, parsed)) {
                Record base;
                mergeExtension(base, std::move(parsed));
            }
        }
        // Unaligned and short, without fix-ups: the parser must not need them to be safe.
        std::vector<std::uint8_t> copy(data, data + size);
        Record parsed;
        parseRecord(copy.data(), copy.size(), g, parsed);
        break;
    }
    case 1: {
        std::vector<Run> runs;
        decodeRuns(data, size, 0, g.clusterCount, runs);
        break;
    }
    case 2: {
        std::vector<ListEntry> entries;
        parseAttributeList(data, size, entries);
        break;
    }
    case 4: {
        MemorySource source(data, size);
        VolumeTable table;
        std::string error;
        if (table.read(source, error))
            for (const auto &entry : table.entries())
                table.pathOf(entry, '/');
        break;
    }
    default: {
        Geometry out;
        std::string error;
        parseBootSector(data, size, out, error);
        break;
    }
    }
    return 0;
}
