/*
 * Runs blocking work on a second thread while the calling thread polls it, passes on an interrupt
 * and redraws the progress line. runWithProgress builds on runWatched: it supplies the status text
 * from a WalkProgress that the work fills in meanwhile, and it reports unreadable folders once the
 * work has ended. The status function runs on the calling thread, at the same time as the work.
 */
#include "progress_watch.h"

#include "cli_verb.h"
#include "console_setup.h"
#include "fs/cancellable.h"
#include "fs/format_bytes.h"
#include "fs/qt_path.h"
#include "fs/walk_progress.h"

#include <chrono>
#include <deque>
#include <future>

namespace quenra::cli {

void runWatched(const std::function<void()> &work, const std::function<QString()> &status,
                Cancellable &stoppable) {
    // The launch policy matters: a deferred task would never become ready under wait_for, and the
    // loop below would not end.
    std::future<void> done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        if (ConsoleSetup::interrupted())
            stoppable.cancel();
        progress(status());
    }
    endProgress();
    // get() rethrows what the work threw. It comes after endProgress(), so the line is ended on
    // failure too.
    done.get();
}

void runWithProgress(const std::function<void()> &work, const fs::WalkProgress &walkProgress,
                     Cancellable &stoppable) {
    using Clock = std::chrono::steady_clock;
    // The rate over the last second or so: what the disk gives now, not since the start.
    std::deque<std::pair<Clock::time_point, std::uint64_t>> samples;
    runWatched(
        work,
        [&]() -> QString {
            const std::uint64_t toRead = walkProgress.filesToRead();
            if (toRead == 0)
                return QStringLiteral("%1 entries  %2")
                    .arg(walkProgress.entries())
                    .arg(fs::fromNative(walkProgress.folder()));
            const std::uint64_t bytes = walkProgress.bytesRead();
            samples.emplace_back(Clock::now(), bytes);
            // Six samples about 200 ms apart span five gaps, hence roughly one second.
            if (samples.size() > 6)
                samples.pop_front();
            // The first tick has a single sample, so the span is 0 and no rate is shown.
            const double seconds = std::chrono::duration<double>(samples.back().first - samples.front().first).count();
            // Files are done a batch at a time; the bytes move as they are read.
            const std::uint64_t done = walkProgress.filesRead();
            QString line = QStringLiteral("comparing %1 files  %2 read")
                               .arg(done > 0 ? QStringLiteral("%1 of %2").arg(done).arg(toRead) : QString::number(toRead))
                               .arg(formatBytes(qint64(bytes)));
            if (seconds > 0)
                line += QStringLiteral("  %1/s").arg(formatBytes(qint64(double(bytes - samples.front().second) / seconds)));
            return line;
        },
        stoppable);
    // Reached only when the work did not throw.
    QStringList first;
    for (const fs::NativeString &folder : walkProgress.firstUnreadable())
        first << fs::fromNative(folder);
    unreadableNote(walkProgress.unreadable(), first);
}

} // namespace quenra::cli
