#pragma once

#include <QString>

namespace quenra::platform {

// Removes the lock file at lockPath when nobody can own it: a regular file with no owner in it
// (empty, or without the process number QLockFile writes first), left by a process killed
// between making the file and writing its owner. A file made in the last moment is left, since
// its writer may still be writing. True when it was removed.
bool removeOwnerlessLock(const QString &lockPath);

} // namespace quenra::platform
