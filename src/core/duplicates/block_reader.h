#pragma once

// Reads one block from each of many files. The duplicate search starts by reading a block of
// every candidate; opening, reading and closing a few thousand small files costs more in system
// calls than in bytes. On Linux one io_uring submission opens, reads and closes a whole batch of
// files; elsewhere, or where the system does not allow io_uring, the files are read one by one.

#include "fs/native_path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quenra {

struct BlockRead {
    const fs::NativeChar *path = nullptr; // ends in a NUL
    std::int64_t offset = 0;
    std::int64_t length = 0;    // bytes asked for
    char *into = nullptr;       // room for length bytes
    std::int64_t fileSize = -1; // the size the file was listed with; a file of another is not read
    // Out: the bytes read, fewer only at the end of the file; -1 when the file could not be
    // opened or read.
    std::int64_t got = -1;
};

class BlockReader {
public:
    // How many reads one batch takes at most.
    static constexpr std::size_t kBatch = 64;

    enum class Mode {
        Best,       // batched where the system allows it
        Plain,      // one file after another, for comparing
        BrokenRing, // a ring whose opens all fail, as on a kernel without what it relies on: tests
    };
    explicit BlockReader(Mode mode = Mode::Best);
    ~BlockReader();
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    // Fills in got for every read of batch (at most kBatch of them).
    void read(std::span<BlockRead> batch);
    // Whether batches go through one submission each.
    bool batched();

private:
    void setUp();

    struct Ring;
    std::unique_ptr<Ring> m_ring;
    Mode m_mode;
    bool m_tryRing;
};

} // namespace quenra
