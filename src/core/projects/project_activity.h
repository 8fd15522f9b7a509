#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>

namespace quenra {

// Whether someone is working on a project right now: a source file changed recently. Build
// output, tool caches, dependencies and runtime storage change on their own and do not count.
class ProjectActivity {
public:
    static constexpr int kDefaultDays = 7;

    // True as soon as a regular file below folder, outside build, .dart_tool, vendor,
    // node_modules and storage, was modified at or after since. Links are not followed. An
    // invalid since is an empty window: nothing is active.
    static bool changedSince(const QString &folder, const QDateTime &since,
                             const std::atomic<bool> *cancel = nullptr);

    // Whether a project whose sources last changed at lastChange is active in the window that
    // starts at since: the same test changedSince makes file by file.
    static bool isActive(const QDateTime &lastChange, const QDateTime &since) {
        return since.isValid() && lastChange.isValid() && lastChange >= since;
    }

    // The start of the window of days ending now; invalid (an empty window) for 0 days or fewer.
    static QDateTime windowStart(int days);
};

} // namespace quenra
