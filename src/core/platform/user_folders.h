#pragma once

// Folders that belong to the signed-in user wherever Windows keeps them. Empty lists off
// Windows, where the features fall back to the profile's own sub-folders.

#include <QList>
#include <QString>
#include <QStringList>

namespace quenra::platform {

struct KnownFolder {
    QString name; // "Documents", "Desktop", ..., "OneDrive"
    QString path; // native separators
};

// Documents, Desktop, Pictures, Music, Videos, Downloads and OneDrive as the shell reports them
// (a Documents moved to D:\Docs is found there); folders the shell does not know are left out.
QList<KnownFolder> knownFolders();

// The current user's own folder in the recycle bin of each fixed drive ("C:\$Recycle.Bin\<SID>"),
// whether it exists or not; never the bin of the whole drive, which holds every account's.
QStringList userRecycleBins();

} // namespace quenra::platform
