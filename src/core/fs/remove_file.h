#pragma once

#include "fs/file_status.h"
#include "fs/safe_delete.h"

#include <QString>

namespace quenra::fs {

// Deletes one regular file through SafeDelete, relative to its folder opened without following
// a link and checked to be the folder the file was seen in. False when the path is missing, is
// a folder or a link by now, is not the file checked (when given), or could not be removed: a
// finder that listed a file never removes something else that took its name.
bool removeRegularFile(const QString &path, const FileStatus *checked = nullptr);
// The same checks, then the file is deleted or, with toRecycleBin, moved to the Recycle Bin; the
// outcome says which and, for the bin, where it went or that the bin refused it.
DeleteOutcome disposeRegularFile(const QString &path, const FileStatus *checked, bool toRecycleBin);

} // namespace quenra::fs
