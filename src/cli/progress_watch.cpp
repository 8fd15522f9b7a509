#include "progress_watch.h"

#include "cli_verb.h"
#include "fs/qt_path.h"
#include "fs/walk_progress.h"

#include <chrono>
#include <future>

namespace quenra::cli {

void runWithProgress(const std::function<void()> &work, const fs::WalkProgress &walkProgress) {
    std::future<void> done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
        progress(QStringLiteral("%1 entries  %2")
                     .arg(walkProgress.entries())
                     .arg(fs::fromNative(walkProgress.folder())));
    endProgress();
    done.get();
    QStringList first;
    for (const fs::NativeString &folder : walkProgress.firstUnreadable())
        first << fs::fromNative(folder);
    unreadableNote(walkProgress.unreadable(), first);
}

} // namespace quenra::cli
