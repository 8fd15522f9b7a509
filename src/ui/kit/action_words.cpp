/*
 * Chooses the wording of shared actions: the platform macro settles the desktop at compile time,
 * yet a caller can pass either desktop to get its text.
 */
#include "kit/action_words.h"

namespace quenra::ui {

Desktop currentDesktop() {
#ifdef _WIN32
    return Desktop::windows;
#else
    return Desktop::other;
#endif
}

QString showInFileManagerText(Desktop desktop) {
    return desktop == Desktop::windows ? QStringLiteral("Show in Explorer")
                                       : QStringLiteral("Reveal in file manager");
}

QString deleteActionText(bool toRecycleBin, const QString &permanent) {
    return toRecycleBin ? QStringLiteral("Move to Recycle Bin") : permanent;
}

} // namespace quenra::ui
