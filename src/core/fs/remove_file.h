#pragma once

#include <QString>

namespace quenra::fs {

// Deletes one regular file through SafeDelete. False when the path is missing, is a folder or
// a link by now, or could not be removed: a finder that listed a file never removes something
// else that took its name.
bool removeRegularFile(const QString &path);

} // namespace quenra::fs
