#pragma once

#include <functional>

namespace quenra::fs {
class WalkProgress;
}

namespace quenra::cli {

// Runs a blocking walk on a worker thread and keeps the progress line (entries seen, current
// folder) up to date until it ends, then clears it and says on standard error which folders
// could not be read.
void runWithProgress(const std::function<void()> &work, const fs::WalkProgress &walkProgress);

} // namespace quenra::cli
