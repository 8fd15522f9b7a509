#include "projects/project_activity.h"

#include "fs/qt_path.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"

namespace quenra {

bool ProjectActivity::changedSince(const QString &folder, const QDateTime &since,
                                   const std::atomic<bool> *cancel) {
    if (!since.isValid())
        return false;
    const std::int64_t sinceMs = since.toMSecsSinceEpoch();
    bool changed = false;
    fs::WalkOptions options;
    options.skip = &fs::SkipRule::generatedProjectFolders();
    options.cancel = cancel;
    options.withMetadata = true;
    fs::walk(fs::toNative(folder), options, [&changed, sinceMs](const fs::WalkEntry &entry) {
        if (entry.kind == fs::EntryKind::File && entry.mtimeMs >= sinceMs) {
            changed = true;
            return fs::WalkAction::Stop;
        }
        return fs::WalkAction::Continue;
    });
    return changed;
}

QDateTime ProjectActivity::windowStart(int days) {
    // A window of no days must hold nothing; "now" as its start would still take in files
    // written within the same millisecond, as file times are coarse.
    if (days <= 0)
        return {};
    return QDateTime::currentDateTime().addDays(-days);
}

} // namespace quenra
