/*
 * Turns a target's byte count into display text; a measured 0 is formatted, not dashed.
 */
#include "system/clean_target.h"

#include "fs/format_bytes.h"

namespace quenra {

QString CleanTarget::sizeFormatted() const {
    return sizeBytes < 0 ? QStringLiteral("\u2014") : formatBytes(sizeBytes);
}

} // namespace quenra
