#include "duplicates/md5_files.h"

#include "fs/content_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quenra {

namespace {

// Each lane's read buffer: large enough that reads cost little, small enough that all lanes'
// buffers stay in the second-level cache while the kernel goes through them.
constexpr std::size_t kLaneBuffer = 64 * 1024;

struct Lane {
    Md5FileJob *job = nullptr;
    std::optional<ContentReader> reader;
    std::uint8_t *buffer = nullptr;
    std::size_t begin = 0; // the bytes read but not yet hashed are [begin, end)
    std::size_t end = 0;
    std::int64_t total = 0; // bytes read so far
    bool atEnd = false;

    std::size_t ready() const { return end - begin; }

    void drop() {
        job->digest.reset();
        release();
    }
    void release() {
        job = nullptr;
        reader.reset();
    }
};

bool cancelled(const std::atomic<bool> *cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Reads until the lane holds at least a block or its file has ended. False when the file cannot
// be read or has grown past its expected size, which is not read further.
bool fill(Lane &lane) {
    if (lane.ready() >= 64 || lane.atEnd)
        return true;
    // Less than a block is left: it moves to the front, the rest of the buffer takes new bytes.
    std::memmove(lane.buffer, lane.buffer + lane.begin, lane.ready());
    lane.end = lane.ready();
    lane.begin = 0;
    while (lane.end < 64 && !lane.atEnd) {
        char *into = reinterpret_cast<char *>(lane.buffer + lane.end);
        // Near the expected end one byte more is asked for: a short read then shows the end of
        // the file without a further read, and a long one that the file grew.
        std::int64_t want = std::int64_t(kLaneBuffer - lane.end);
        if (lane.job->expectedSize >= 0)
            want = std::min(want, lane.job->expectedSize - lane.total + 1);
        const std::int64_t got = lane.reader->readNext(into, want);
        if (got < 0)
            return false;
        if (got < want)
            lane.atEnd = true;
        if (got == 0)
            break;
        if (lane.job->alsoSee)
            lane.job->alsoSee(into, std::size_t(got));
        lane.end += std::size_t(got);
        lane.total += got;
        if (lane.job->expectedSize >= 0 && lane.total > lane.job->expectedSize)
            return false;
    }
    return true;
}

} // namespace

void md5Files(const std::function<Md5FileJob *()> &next, const std::atomic<bool> *cancel,
              Md5Lanes::Path widest) {
    Md5Lanes kernel(widest);
    const int laneCount = kernel.lanes();
    std::unique_ptr<std::uint8_t[]> buffers(new std::uint8_t[kLaneBuffer * std::size_t(laneCount)]);
    Lane lanes[Md5Lanes::kMaxLanes];
    for (int i = 0; i < laneCount; ++i)
        lanes[i].buffer = buffers.get() + kLaneBuffer * std::size_t(i);
    bool jobsLeft = true;

    while (true) {
        if (cancelled(cancel)) {
            for (int i = 0; i < laneCount; ++i)
                if (lanes[i].job)
                    lanes[i].drop();
            return;
        }
        // Every lane either has a block or more to hash, or is out of work.
        for (int i = 0; i < laneCount; ++i) {
            Lane &lane = lanes[i];
            while (!cancelled(cancel)) {
                if (!lane.job) {
                    if (!jobsLeft || !(lane.job = next())) {
                        jobsLeft = false;
                        break;
                    }
                    lane.job->digest.reset();
                    lane.begin = lane.end = 0;
                    lane.total = 0;
                    lane.atEnd = false;
                    lane.reader.emplace();
                    // Any size is opened: a file that changed length is told by its reads.
                    if (!lane.job->path ||
                        !lane.reader->open(lane.job->path,
                                           ContentReader::worthSequentialHint(lane.job->expectedSize))) {
                        lane.drop();
                        continue;
                    }
                    kernel.start(i);
                }
                if (!fill(lane)) {
                    lane.drop();
                    continue;
                }
                if (lane.ready() >= 64)
                    break;
                // The file has ended with less than a block unhashed.
                if (lane.job->expectedSize < 0 || lane.total == lane.job->expectedSize)
                    lane.job->digest =
                        kernel.finish(i, lane.buffer + lane.begin, lane.ready(), std::uint64_t(lane.total));
                lane.release();
            }
        }
        if (cancelled(cancel))
            continue;
        // As many blocks as every busy lane has.
        const std::uint8_t *blocks[Md5Lanes::kMaxLanes] = {};
        std::size_t count = SIZE_MAX;
        for (int i = 0; i < laneCount; ++i)
            if (lanes[i].job) {
                blocks[i] = lanes[i].buffer + lanes[i].begin;
                count = std::min(count, lanes[i].ready() / 64);
            }
        if (count == SIZE_MAX)
            return;
        kernel.compress(blocks, count);
        for (int i = 0; i < laneCount; ++i)
            if (lanes[i].job)
                lanes[i].begin += count * 64;
    }
}

} // namespace quenra
