#pragma once

#include <QString>

namespace quenra {

// "0 B" for 0 or less, whole bytes below 1 KB, KB and MB with one decimal, GB with two.
QString formatBytes(qint64 bytes);

// "1 item", "3 items": a count with its noun, singular for one. noun is an English word whose
// plural takes an "s".
QString countOf(qint64 count, const char *noun);

// A count with thousands separators, as English writes it: "180,182".
QString formatCount(qint64 count);

} // namespace quenra
