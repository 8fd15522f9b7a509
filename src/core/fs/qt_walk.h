#pragma once

// Qt-facing entry points of the sizing helpers for services that hold QString paths.

#include "fs/qt_path.h"
#include "fs/walker.h"

namespace quenra::fs {

inline qint64 dirSize(const QString &folder, WalkProgress *progress = nullptr) {
    return dirSize(toNative(folder), progress);
}

// 10 GiB: the fast scan reports the first sum above this instead of walking on.
inline constexpr qint64 kQuickSizeCap = 10737418240LL;

inline qint64 quickSize(const QString &folder, const std::atomic<bool> *cancel,
                        qint64 cap = kQuickSizeCap) {
    return quickSize(toNative(folder), cancel, cap);
}

} // namespace quenra::fs
