/*
 * Joins the first lines and counts the rest: 7 failures with shown 5 end in "and 2 more".
 */
#include "fs/failure_lines.h"

namespace quenra::fs {

QString failureLines(const QStringList &failures, int shown) {
    QString text = failures.mid(0, shown).join(u'\n');
    if (failures.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(failures.size() - shown);
    return text;
}

} // namespace quenra::fs
