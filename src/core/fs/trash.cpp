/*
 * Keeps the process-wide fallback hooks and words the refusals that the per-OS moves share.
 */
#include "fs/trash.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace quenra::fs {

namespace {
std::atomic<const RemoveHooks *> testHooks{nullptr};
} // namespace

// Only the pointer is stored, so the hooks must outlive their use; null switches them off.
void setTrashTestHooks(const RemoveHooks *hooks) {
    testHooks = hooks;
}

namespace trash_detail {

const RemoveHooks *hooksFor(const RemoveHooks *given) {
    // Hooks given by the caller win over the test hooks; the result may still be null.
    return given ? given : testHooks.load();
}

QString restoreRefusal(RestoreRefusal why, const QString &original) {
    const QString shown = QDir::toNativeSeparators(original);
    switch (why) {
    case RestoreRefusal::Unidentified:
        return QStringLiteral("%1 went to the Recycle Bin before Quenra noted which file it was; restore it "
                              "from the Recycle Bin itself")
            .arg(shown);
    case RestoreRefusal::Gone:
        return QStringLiteral("%1 is no longer in the Recycle Bin").arg(shown);
    case RestoreRefusal::EntryChanged:
        return QStringLiteral("The Recycle Bin's entry for %1 is no longer the file moved there; nothing was "
                              "restored")
            .arg(shown);
    case RestoreRefusal::FolderChanged:
        // For /a/b.txt the first name shown is /a, the second /a/b.txt.
        return QStringLiteral("The folder %1 is not the one %2 was taken from; nothing was restored")
            .arg(QDir::toNativeSeparators(QFileInfo(original).absolutePath()), shown);
    case RestoreRefusal::Exists:
        return QStringLiteral("%1 exists again; it was not overwritten").arg(shown);
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace trash_detail

} // namespace quenra::fs
