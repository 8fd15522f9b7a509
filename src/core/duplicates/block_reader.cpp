#include "duplicates/block_reader.h"

#include "fs/content_reader.h"

#ifdef QUENRA_HAVE_URING
#include <fcntl.h>
#include <liburing.h>
#endif

namespace quenra {

namespace {

void readPlainly(BlockRead &r) {
    ContentReader reader;
    r.got = reader.open(r.path, false, r.fileSize) ? reader.readAt(r.offset, r.into, r.length) : -1;
}

} // namespace

#ifdef QUENRA_HAVE_URING

// A ring with a table of kBatch direct descriptors: each read of a batch opens its file into its
// own slot, reads from it and closes it, three linked requests that never touch the process's
// descriptor table.
struct BlockReader::Ring {
    io_uring ring{};
    bool ready = false;

    // As ContentReader opens: never waiting on a FIFO, never following a link. The ring cannot
    // check what it opened, but a read that does not give exactly the bytes asked for drops the
    // file, and a failed one is done again the plain way, which checks.
    int openFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

    Ring() {
        if (io_uring_queue_init(unsigned(3 * kBatch), &ring, 0) != 0)
            return;
        if (io_uring_register_files_sparse(&ring, unsigned(kBatch)) != 0) {
            io_uring_queue_exit(&ring);
            return;
        }
        ready = true;
    }
    ~Ring() {
        if (ready)
            io_uring_queue_exit(&ring);
    }

    enum Op : std::uint64_t { Open = 0, Read = 1, Close = 2 };

    // False when the ring failed as a whole; the reads it did not finish are then left at -1.
    bool read(std::span<BlockRead> batch) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            BlockRead &r = batch[i];
            r.got = -1;
            const unsigned slot = unsigned(i);
            // Hard links: the close runs even when the open or the read fails, so no slot
            // stays taken. A failed open leaves the read nothing to read.
            io_uring_sqe *open = io_uring_get_sqe(&ring);
            io_uring_prep_openat_direct(open, AT_FDCWD, r.path, openFlags, 0, slot);
            open->flags |= IOSQE_IO_HARDLINK;
            open->user_data = i << 2 | Open;
            io_uring_sqe *read = io_uring_get_sqe(&ring);
            io_uring_prep_read(read, int(slot), r.into, unsigned(r.length), std::uint64_t(r.offset));
            read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
            read->user_data = i << 2 | Read;
            io_uring_sqe *close = io_uring_get_sqe(&ring);
            io_uring_prep_close_direct(close, slot);
            close->user_data = i << 2 | Close;
        }
        const unsigned expected = unsigned(3 * batch.size());
        if (io_uring_submit_and_wait(&ring, expected) < 0)
            return false;
        unsigned seen = 0;
        while (seen < expected) {
            io_uring_cqe *cqe = nullptr;
            if (io_uring_wait_cqe(&ring, &cqe) != 0)
                return false;
            const std::uint64_t data = cqe->user_data;
            if ((data & 3) == Read)
                batch[data >> 2].got = cqe->res >= 0 ? cqe->res : -1;
            io_uring_cqe_seen(&ring, cqe);
            ++seen;
        }
        return true;
    }
};

// The ring is set up at the first batch: a search that finds everything in its cache reads none.
BlockReader::BlockReader(Mode mode) : m_mode(mode), m_tryRing(mode != Mode::Plain) {}

#else

struct BlockReader::Ring {};

BlockReader::BlockReader(Mode mode) : m_mode(mode), m_tryRing(false) {}

#endif

BlockReader::~BlockReader() = default;

bool BlockReader::batched() {
    setUp();
    return m_ring != nullptr;
}

void BlockReader::setUp() {
#ifdef QUENRA_HAVE_URING
    if (!m_tryRing)
        return;
    m_tryRing = false;
    m_ring = std::make_unique<Ring>();
    if (!m_ring->ready)
        m_ring.reset();
    else if (m_mode == Mode::BrokenRing)
        m_ring->openFlags |= O_DIRECTORY; // no regular file opens so
#endif
}

void BlockReader::read(std::span<BlockRead> batch) {
    setUp();
#ifdef QUENRA_HAVE_URING
    if (m_ring && m_ring->read(batch)) {
        // A read the ring could not do is done again the plain way, so that a kernel that lacks
        // something the ring relies on costs time, never a file. A ring that did none of a batch
        // that the plain way could do is not used again.
        bool ringDidAny = false;
        bool plainDidAny = false;
        for (BlockRead &r : batch) {
            if (r.got >= 0) {
                ringDidAny = true;
                continue;
            }
            readPlainly(r);
            plainDidAny = plainDidAny || r.got >= 0;
        }
        if (!ringDidAny && plainDidAny)
            m_ring.reset();
        return;
    }
    // A ring that fails as a whole is not used again.
    m_ring.reset();
#endif
    for (BlockRead &r : batch)
        readPlainly(r);
}

} // namespace quenra
