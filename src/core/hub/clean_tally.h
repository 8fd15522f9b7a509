#pragma once

#include <QtGlobal>
#include <QString>

namespace quenra {

// What the cleans a user started on one screen came to since its last scan: the bytes freed by
// the items that went, how many went, and how many could not be cleaned.
struct CleanTally {
    qint64 freed = 0;
    qint64 cleaned = 0;
    qint64 failed = 0;

    bool isEmpty() const { return cleaned == 0 && failed == 0; }
    // An item that failed may still have freed part of itself.
    void add(qint64 freedBytes, bool ok) {
        freed += qMax<qint64>(0, freedBytes);
        ++(ok ? cleaned : failed);
    }
};

// "Freed 1.2 GB from 3 items · 1 failed", the one line each screen ends a clean with.
QString cleanSummaryText(const CleanTally &tally);

} // namespace quenra
