/*
 * Turns a clean tally into one display line with formatted bytes and both counts.
 */
#include "hub/clean_tally.h"

#include "fs/format_bytes.h"

namespace quenra {

QString cleanSummaryText(const CleanTally &tally) {
    return QStringLiteral("Freed %1 from %2 · %3 failed")
        .arg(formatBytes(tally.freed), countOf(tally.cleaned, "item"))
        .arg(tally.failed);
}

} // namespace quenra
