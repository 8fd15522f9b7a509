/*
 * Turns lists of failures and unreadable folders into short display texts, cutting long lists and
 * saying that more was left out.
 */
#include "fs/failure_lines.h"

#include "fs/format_bytes.h"

namespace quenra::fs {

QString failureLines(const QStringList &failures, int shown) {
    QString text = failures.mid(0, shown).join(u'\n');
    if (failures.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(failures.size() - shown);
    return text;
}

QString unreadableFoldersLine(quint64 count, const QStringList &first) {
    if (count == 0)
        return {};
    QString text = countOf(qint64(count), "folder") + QStringLiteral(" could not be read");
    // With a count of 5 and three names the text ends in ", …"; with a count of 3 it ends at the
    // last name.
    if (!first.isEmpty())
        text += QStringLiteral(": ") + first.join(QStringLiteral(", ")) +
                (qsizetype(count) > first.size() ? QStringLiteral(", …") : QString());
    return text;
}

} // namespace quenra::fs
