// MD5 throughput of the digest the duplicate finder shows (its own Md5), in memory (no disk in the way),
// with one thread and with one thread per core: prints GB/s in all and per thread.

#include "duplicates/md5.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// The block size the duplicate finder reads files in.
constexpr qsizetype kBlock = 1024 * 1024;

double hashAll(const QByteArray &data, int rounds) {
    quenra::Md5 md5;
    for (int r = 0; r < rounds; ++r)
        for (qsizetype at = 0; at < data.size(); at += kBlock)
            md5.add(data.constData() + at, std::size_t(std::min(kBlock, data.size() - at)));
    return double(md5.result()[0]); // keeps the work from being optimised away
}

} // namespace

int main(int argc, char **argv) {
    const qsizetype mib = argc > 1 ? std::atoi(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
    QByteArray data(mib * 1024 * 1024, Qt::Uninitialized);
    std::mt19937_64 random(11);
    for (qsizetype at = 0; at + 8 <= data.size(); at += 8) {
        const auto v = random();
        std::memcpy(data.data() + at, &v, 8);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {1u, cores}) {
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> pool;
        std::vector<double> sink(threads);
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] { sink[t] = hashAll(data, rounds); });
        for (std::thread &t : pool)
            t.join();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double gb = double(data.size()) * rounds * threads / 1e9;
        std::printf("threads=%u total=%.2f GB/s per_thread=%.2f GB/s\n", threads, gb / seconds,
                    gb / seconds / threads);
        if (threads == cores)
            break;
    }
    return 0;
}
