#pragma once

#include "fs/cancellable.h"

#include <QString>

namespace quenra {

struct ProjectCleanResult {
    bool success = false;
    QString output; // what the tool printed, "Done." when it printed nothing, or "Error: ..."
};

// Runs `flutter clean` in a project folder. Blocking: the hub runs it on a worker thread.
// The cancel flag only ends a running tool when the application closes.
class CleanerService : public Cancellable {
public:
    ProjectCleanResult cleanProject(const QString &path) const;
};

} // namespace quenra
