// How long the Storage treemap takes for 10,000 rectangles: the squarified layout alone, and a
// full paint of a map of 100 folders with 99 children each. Medians of many rounds; prints
// one line each.
//
//   quenra-treemap-speed [ROUNDS]

#include "hub/app_provider.h"
#include "screens/storage/storage_treemap.h"
#include "screens/storage/treemap_layout.h"
#include "store/database_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quenra;
using namespace quenra::ui;

namespace {

// Sorts the round times and takes the middle one, so a few slow rounds hardly move the result. For
// an even count it is the upper of the two middle ones: 50 rounds give index 25, the 26th fastest.
// rounds must be at least 1, or the index falls outside the empty vector.
double medianMs(int rounds, const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // Has to come before QApplication, which picks its platform plugin when constructed; the
    // offscreen one needs no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number; the clamp keeps medianMs from getting no rounds.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    constexpr int kCount = 10000;
    const QSize window(1280, 800);

    QRandomGenerator gen(42);
    std::vector<double> sizes;
    for (int i = 0; i < kCount; ++i)
        sizes.push_back(double(gen.bounded(1, 100000000)));
    // The squarified layout works through sizes from largest to smallest; sorting here keeps that
    // cost out of the timing.
    std::sort(sizes.begin(), sizes.end(), std::greater<double>());
    std::size_t laid = 0;
    const double layout = medianMs(rounds, [&] {
        laid = std::size_t(TreemapLayout::squarify(sizes, QRectF(QPointF(0, 0), window)).size());
    });
    std::printf("treemap layout: %zu rectangles, %.2f ms median\n", laid, layout);

    // 100 folders and 100 * 99 children make 10,000 items, as many as in the layout test.
    QList<StorageItem> items;
    for (int f = 0; f < 100; ++f) {
        StorageItem folder;
        folder.name = QStringLiteral("folder%1").arg(f);
        folder.path = QStringLiteral("/bench/") + folder.name;
        folder.isDirectory = true;
        for (int c = 0; c < 99; ++c) {
            StorageItem child;
            child.name = QStringLiteral("file%1.bin").arg(c);
            child.path = folder.path + u'/' + child.name;
            child.size = qint64(gen.bounded(1, 10000000));
            folder.size += child.size;
            folder.children.push_back(child);
        }
        std::sort(folder.children.begin(), folder.children.end(),
                  [](const StorageItem &a, const StorageItem &b) { return a.size > b.size; });
        items.push_back(folder);
    }
    std::sort(items.begin(), items.end(),
              [](const StorageItem &a, const StorageItem &b) { return a.size > b.size; });
    // Destruction runs backwards through these declarations: the map goes before the hub it points
    // to, the hub before the database, and the data folder last.
    QTemporaryDir data;
    DatabaseService db;
    db.init(data.path());
    AppProvider hub(&db);
    StorageTreemap map(&hub);
    map.resize(window);
    map.setItems(items);
    // One image serves every round, so its allocation is not timed.
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    const double paint = medianMs(rounds, [&] { map.render(&image); });
    std::printf("treemap paint: %lld rectangles, %.2f ms median\n",
                static_cast<long long>(map.tiles().size()), paint);
    return 0;
}
