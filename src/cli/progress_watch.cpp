#include "progress_watch.h"

#include "cli_verb.h"
#include "console_setup.h"
#include "fs/cancellable.h"
#include "fs/format_bytes.h"
#include "fs/qt_path.h"
#include "fs/walk_progress.h"

#include <chrono>
#include <future>

namespace quenra::cli {

void runWatched(const std::function<void()> &work, const std::function<QString()> &status,
                Cancellable &stoppable) {
    std::future<void> done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        if (ConsoleSetup::interrupted())
            stoppable.cancel();
        progress(status());
    }
    endProgress();
    done.get();
}

void runWithProgress(const std::function<void()> &work, const fs::WalkProgress &walkProgress,
                     Cancellable &stoppable) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point readingSince{};
    runWatched(
        work,
        [&]() -> QString {
            const std::uint64_t toRead = walkProgress.filesToRead();
            if (toRead == 0)
                return QStringLiteral("%1 entries  %2")
                    .arg(walkProgress.entries())
                    .arg(fs::fromNative(walkProgress.folder()));
            if (readingSince == Clock::time_point{})
                readingSince = Clock::now();
            const double seconds = std::chrono::duration<double>(Clock::now() - readingSince).count();
            const std::uint64_t bytes = walkProgress.bytesRead();
            return QStringLiteral("%1 entries  comparing %2 of %3 files  %4 read  %5/s")
                .arg(walkProgress.entries())
                .arg(walkProgress.filesRead())
                .arg(toRead)
                .arg(formatBytes(qint64(bytes)))
                .arg(formatBytes(seconds > 0.2 ? qint64(double(bytes) / seconds) : 0));
        },
        stoppable);
    QStringList first;
    for (const fs::NativeString &folder : walkProgress.firstUnreadable())
        first << fs::fromNative(folder);
    unreadableNote(walkProgress.unreadable(), first);
}

} // namespace quenra::cli
