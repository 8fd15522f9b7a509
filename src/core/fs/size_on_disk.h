#pragma once

// A file's length is what a user knows it by; where the bytes it occupies differ (sparse,
// compressed, a cloud placeholder), both are shown.

#include "fs/format_bytes.h"

#include <QString>

namespace quenra {

// "10.0 GB · 1.0 MB on disk" for a length and an allocation that differ in what formatBytes
// shows; the length alone otherwise.
inline QString lengthWithSizeOnDisk(qint64 length, qint64 allocated) {
    const QString shown = formatBytes(length);
    if (allocated < 0 || formatBytes(allocated) == shown)
        return shown;
    return shown + QStringLiteral(" · ") + formatBytes(allocated) + QStringLiteral(" on disk");
}

// "  (1.0 MB on disk)" to follow a line that shows the length, or nothing when they agree.
inline QString sizeOnDiskNote(qint64 length, qint64 allocated) {
    if (allocated < 0 || formatBytes(allocated) == formatBytes(length))
        return {};
    return QStringLiteral("  (%1 on disk)").arg(formatBytes(allocated));
}

} // namespace quenra
