#pragma once

#include <QString>

#include <optional>

namespace quenra {

// One repository found by a scan. The scan fills name, path and sizeBytes; a compaction run
// fills the rest.
struct GitRepo {
    QString name;         // last component of the repository folder
    QString path;         // the folder that holds .git
    qint64 sizeBytes = 0; // size of .git at the scan; kept as the "before" figure
    bool isRunning = false;
    std::optional<bool> gcSucceeded;
    std::optional<QString> gcOutput;
    std::optional<qint64> sizeAfter;

    bool succeeded() const { return gcSucceeded.value_or(false); }
    // Bytes a successful run took off .git; 0 before one. Negative when .git grew.
    qint64 saved() const { return succeeded() && sizeAfter ? sizeBytes - *sizeAfter : 0; }
};

} // namespace quenra
