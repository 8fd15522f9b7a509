// Times the ordered walk against the spread walk on one tree, both sizing every regular file:
// the spread walk's gain on the machine and file system at hand.
//
// Usage: quenra-walk-spread ROOT [ROUNDS]   (prints both times, the best of ROUNDS, and their ratio)

#include "fs/qt_path.h"
#include "fs/walker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace quenra::fs;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: quenra-walk-spread ROOT [ROUNDS]\n");
        return 2;
    }
    const NativeString root = toNative(args[1]);
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    WalkOptions options;
    options.withMetadata = true;

    qint64 orderedBest = -1, spreadBest = -1;
    std::int64_t orderedSum = 0, spreadSum = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        orderedSum = 0;
        walk(root, options, [&](const WalkEntry &e) {
            if (e.kind == EntryKind::File && e.size > 0)
                orderedSum += e.size;
            return WalkAction::Continue;
        });
        const qint64 ordered = timer.nsecsElapsed();

        timer.restart();
        std::atomic<std::int64_t> sum{0};
        walkSpread(root, options, [&]() -> SpreadVisitor {
            return [&sum](const WalkEntry &e, WalkPlace) {
                if (e.kind == EntryKind::File && e.size > 0)
                    sum.fetch_add(e.size, std::memory_order_relaxed);
                return WalkAction::Continue;
            };
        });
        const qint64 spread = timer.nsecsElapsed();
        spreadSum = sum.load();
        if (orderedBest < 0 || ordered < orderedBest)
            orderedBest = ordered;
        if (spreadBest < 0 || spread < spreadBest)
            spreadBest = spread;
    }
    std::printf("bytes %lld %lld\nordered_ms %.1f\nspread_ms %.1f\nratio %.2f\n", (long long)orderedSum,
                (long long)spreadSum, orderedBest / 1e6, spreadBest / 1e6,
                double(orderedBest) / double(spreadBest));
    return orderedSum == spreadSum ? 0 : 1;
}
