#pragma once

#include <QString>

namespace quenra {

// "0 B" for 0 or less, whole bytes below 1 KB, KB and MB with one decimal, GB with two.
QString formatBytes(qint64 bytes);

} // namespace quenra
