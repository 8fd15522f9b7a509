#pragma once

#include <QString>

#include <functional>

namespace quenra {
class Cancellable;
}
namespace quenra::fs {
class WalkProgress;
}

namespace quenra::cli {

// Runs blocking work on a worker thread and redraws the progress line from status() a few
// times a second until it ends, then clears it. Ctrl-C (or SIGTERM) cancels stoppable: the
// work ends early with what it found, and the run ends "Stopped — partial results", exit 130.
void runWatched(const std::function<void()> &work, const std::function<QString()> &status,
                Cancellable &stoppable);

// runWatched for a walk: entries seen and the current folder, then for a search that reads what
// it found, files and bytes read with the rate; afterwards says on standard error which folders
// could not be read.
void runWithProgress(const std::function<void()> &work, const fs::WalkProgress &walkProgress,
                     Cancellable &stoppable);

} // namespace quenra::cli
