#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quenra::platform {

// The bytes the Recycle Bin holds over every drive, as the shell reports them (Windows:
// SHQueryRecycleBinW); empty where there is no such shell or it cannot say.
std::optional<qint64> shellRecycleBinBytes();

// Where deletions moved to the desktop trash are kept (elsewhere than Windows): the home
// trash, $XDG_DATA_HOME/Trash. Empty on Windows, whose bin the shell measures.
QStringList desktopTrashFolders();

} // namespace quenra::platform
