#pragma once

#include "fs/cancellable.h"

#include <QString>

namespace quenra {

struct ProjectCleanResult {
    bool success = false;
    QString output; // what the tool printed, "Done." when it printed nothing, or "Error: ..."
    // What the tool's deleting freed in the project's build folder, measured before and after
    // (the tool itself says nothing of it).
    qint64 bytesFreed = 0;
};

// Runs `flutter clean` in a project folder. Blocking: the hub runs it on a worker thread.
// The cancel flag only ends a running tool when the application closes.
class CleanerService : public Cancellable {
public:
    ProjectCleanResult cleanProject(const QString &path) const;
};

} // namespace quenra
