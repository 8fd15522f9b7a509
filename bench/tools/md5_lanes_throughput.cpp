// MD5 throughput of the lane kernel on one thread, for each path the processor has (1, 8 and 16
// messages at once), in memory; with a folder, also the file driver over every file below it
// against one file after another through Md5 (run it twice: the first run fills the page cache).
// Usage: quenra-md5-lanes-throughput [MiB per lane] [rounds] [folder]

#include "fs/content_reader.h"
#include "duplicates/md5.h"
#include "duplicates/md5_files.h"
#include "duplicates/md5_lanes.h"
#include "fs/qt_path.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace quenra;

namespace {

constexpr std::size_t kChunkBlocks = 1024; // 64 KiB per lane per call, as the driver reads

// Each lane hashes its own stretch of perLane bytes, so data must hold at least lanes * perLane
// bytes; main sizes it for kMaxLanes. lanes is set to the width of the chosen path.
double inMemory(Md5Lanes::Path path, const std::vector<std::uint8_t> &data, std::size_t perLane, int rounds,
                int &lanes) {
    Md5Lanes kernel(path);
    lanes = kernel.lanes();
    unsigned sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        for (int lane = 0; lane < lanes; ++lane)
            kernel.start(lane);
        const std::uint8_t *blocks[Md5Lanes::kMaxLanes] = {};
        // perLane has to be a multiple of 64 KiB, since every call takes a full chunk from every
        // lane; whole MiB from main satisfy this.
        for (std::size_t at = 0; at < perLane; at += kChunkBlocks * 64) {
            // With 4 MiB per lane, lane 2 in its second call starts at 2 * 4194304 + 65536 = byte
            // 8454144.
            for (int lane = 0; lane < lanes; ++lane)
                blocks[lane] = data.data() + std::size_t(lane) * perLane + at;
            kernel.compress(blocks, kChunkBlocks);
        }
        // All the bytes have gone through compress by now, so the tail is null with length 0 and
        // only the total length is still needed.
        for (int lane = 0; lane < lanes; ++lane)
            sink += kernel.finish(lane, nullptr, 0, perLane)[0];
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Testing the summed digest bytes keeps the hashing from being optimised away; at most this
    // prints a stray space.
    if (sink == 1)
        std::printf(" ");
    return double(perLane) * lanes * rounds / seconds / 1e9;
}

// The whole list is gathered before any clock starts, so the walk is in no timing and each run
// gets the same files.
void files(const QString &root) {
    std::vector<fs::NativeString> paths;
    std::vector<std::int64_t> sizes;
    std::int64_t total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        paths.push_back(fs::toNative(it.filePath()));
        sizes.push_back(it.fileInfo().size());
        total += sizes.back();
    }
    std::printf("files=%zu bytes=%lld\n", paths.size(), static_cast<long long>(total));

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<char[]> buffer(new char[1024 * 1024]);
    unsigned sink = 0;
    for (const fs::NativeString &path : paths) {
        ContentReader reader;
        if (!reader.open(path, true))
            continue;
        Md5 md5;
        std::int64_t got = 0;
        while ((got = reader.readNext(buffer.get(), 1024 * 1024)) > 0)
            md5.add(buffer.get(), std::size_t(got));
        sink += md5.result()[0];
    }
    double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("one by one (Md5, 1 MiB reads): %.3f s, %.2f GB/s\n", seconds, double(total) / seconds / 1e9);

    for (Md5Lanes::Path path : {Md5Lanes::Path::Scalar, Md5Lanes::Path::Avx2, Md5Lanes::Path::Avx512}) {
        // A kernel that reports another path than the one asked for means the processor lacks it;
        // timing it would print another path's speed under this name.
        if (Md5Lanes(path).path() != path)
            continue;
        // Jobs are built anew for each path and before the clock restarts, so neither their set-up
        // nor an earlier path's digests get into the result.
        std::vector<Md5FileJob> jobs(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            jobs[i].path = paths[i].c_str();
            jobs[i].expectedSize = sizes[i];
        }
        std::size_t next = 0;
        timer.restart();
        // The driver pulls jobs through the callback until it gets null. It is handed pointers
        // into jobs, so the vector must not grow meanwhile.
        md5Files([&]() -> Md5FileJob * { return next < jobs.size() ? &jobs[next++] : nullptr; }, nullptr,
                 path);
        seconds = double(timer.nsecsElapsed()) / 1e9;
        for (const Md5FileJob &job : jobs)
            sink += job.digest ? (*job.digest)[0] : 0;
        std::printf("md5Files %-7s: %.3f s, %.2f GB/s\n", Md5Lanes::pathName(path), seconds,
                    double(total) / seconds / 1e9);
    }
    if (sink == 1)
        std::printf(" \n");
}

} // namespace

int main(int argc, char **argv) {
    const std::size_t perLane = std::size_t(argc > 1 ? std::atoi(argv[1]) : 4) * 1024 * 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 8;
    std::vector<std::uint8_t> data(perLane * Md5Lanes::kMaxLanes);
    // The fixed seed gives the same bytes in every run. perLane is whole MiB, so steps of 8 bytes
    // fill the buffer to its end.
    std::mt19937_64 random(11);
    for (std::size_t at = 0; at + 8 <= data.size(); at += 8) {
        const auto v = random();
        std::memcpy(data.data() + at, &v, 8);
    }
    for (Md5Lanes::Path path : {Md5Lanes::Path::Scalar, Md5Lanes::Path::Avx2, Md5Lanes::Path::Avx512}) {
        if (Md5Lanes(path).path() != path) {
            std::printf("%-7s: not on this processor\n", Md5Lanes::pathName(path));
            continue;
        }
        int lanes = 0;
        const double rate = inMemory(path, data, perLane, rounds, lanes);
        std::printf("%-7s lanes=%2d: %.2f GB/s per core\n", Md5Lanes::pathName(path), lanes, rate);
    }
    if (argc > 3)
        files(QString::fromLocal8Bit(argv[3]));
    return 0;
}
