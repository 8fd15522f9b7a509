/*
 * Formats byte sizes and counts as English text, independent of the system locale.
 */
#include "fs/format_bytes.h"

namespace quenra {

QString formatBytes(qint64 bytes) {
    if (bytes <= 0)
        return QStringLiteral("0 B");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const double b = double(bytes);
    // From here on the value is scaled as a double: 1536 bytes give "1.5 KB".
    if (bytes < 1048576)
        return QString::number(b / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(b / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(b / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString countOf(qint64 count, const char *noun) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

QString formatCount(qint64 count) {
    // Not the system locale: every other text of the program is English.
    QString digits = QString::number(count < 0 ? -count : count);
    // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4, then
    // at 1. Stopping before 0 keeps 180182 from starting with a comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return count < 0 ? u'-' + digits : digits;
}

} // namespace quenra
