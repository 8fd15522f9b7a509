#pragma once

#include <QString>

namespace quenra {

// One program started at log-on.
struct StartupEntry {
    QString name;     // registry value name, or the Startup-folder file name without ".lnk"
    QString command;  // the value's data, or the full path of the Startup-folder file
    QString location; // the registry key as queried, or the Startup folder
    QString source;   // "HKCU", "HKLM" or "Folder"; the screen filters by these texts
    // On unless Task Manager (or another tool) turned it off: its state under StartupApproved.
    bool enabled = true;

    bool operator==(const StartupEntry &) const = default;
};

} // namespace quenra
