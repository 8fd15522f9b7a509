#include "fs/unreadable_note.h"

#include "fs/format_bytes.h"
#include "fs/qt_path.h"
#include "fs/walk_progress.h"

namespace quenra::fs {

QString unreadableText(std::uint64_t count, const QStringList &first) {
    if (count == 0)
        return {};
    QString text = countOf(qint64(count), "folder") + QStringLiteral(" could not be read");
    if (!first.isEmpty())
        text += QStringLiteral(": ") + first.join(QStringLiteral(", ")) +
                (qsizetype(count) > first.size() ? QStringLiteral(", …") : QString());
    return text;
}

QString unreadableText(const WalkProgress &progress) {
    QStringList first;
    for (const NativeString &folder : progress.firstUnreadable())
        first << fromNative(folder);
    return unreadableText(progress.unreadable(), first);
}

} // namespace quenra::fs
