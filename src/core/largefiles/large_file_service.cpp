#include "largefiles/large_file_service.h"

#include "fs/qt_path.h"
#include "fs/remove_file.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quenra {

void LargeFileService::scanLargeFiles(const QString &rootPath, int minSizeMb, const SnapshotSink &sink) {
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir())
        return;
    const qint64 minBytes = qint64(minSizeMb) * 1048576;
    QList<LargeFileItem> result;
    result.reserve(kMaxItems + 1);
    quint64 counter = 0;
    bool stopped = false;

    fs::WalkOptions options;
    options.skip = &fs::SkipRule::largeFiles();
    options.cancel = cancelFlag();
    options.withMetadata = true;
    const fs::WalkResult walked = fs::walk(fs::toNative(rootPath), options, [&](const fs::WalkEntry &e) {
        if (e.kind == fs::EntryKind::File && e.size >= minBytes && e.size >= 0) {
            // A full list takes a newcomer only when it beats the smallest kept file.
            const bool full = result.size() >= kMaxItems;
            if (!full || e.size > result.last().sizeBytes) {
                // After every kept file of the same size, so equal sizes stay in walk order.
                const auto at = std::upper_bound(
                    result.begin(), result.end(), e.size,
                    [](qint64 size, const LargeFileItem &item) { return size > item.sizeBytes; });
                result.insert(at, LargeFileItem::make(fs::fromNative(e.path), e.size,
                                                      QDateTime::fromMSecsSinceEpoch(e.mtimeMs)));
                if (result.size() > kMaxItems)
                    result.removeLast();
            }
        }
        if (++counter % kSnapshotEvery == 0 && !sink(result)) {
            stopped = true;
            return fs::WalkAction::Stop;
        }
        return fs::WalkAction::Continue;
    });
    if (walked.completed && !stopped && !isCancelled())
        sink(std::move(result));
}

bool LargeFileService::openInExplorer(const QString &path) {
    const QFileInfo info(path);
#ifdef _WIN32
    const platform::ProcessResult r =
        platform::runProcess(QStringLiteral("explorer.exe"),
                             {QStringLiteral("/select,"), QDir::toNativeSeparators(info.absoluteFilePath())});
#else
    // No common launcher selects a file, so the folder holding it is opened. The path is an
    // absolute argument of its own, never part of a command line.
    const platform::ProcessResult r = platform::runProcess(QStringLiteral("xdg-open"), {info.absolutePath()});
#endif
    return r.started;
}

bool LargeFileService::deleteFile(const QString &path) {
    return fs::removeRegularFile(path);
}

} // namespace quenra
