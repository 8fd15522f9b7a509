#pragma once

#include <QString>

namespace quenra {

// One program started at log-on. Every entry counts as enabled: no disabled state is read.
struct StartupEntry {
    QString name;     // registry value name, or the Startup-folder file name without ".lnk"
    QString command;  // the value's data, or the full path of the Startup-folder file
    QString location; // the registry key as queried, or the Startup folder
    QString source;   // "HKCU", "HKLM" or "Folder"; the screen filters by these texts

    bool operator==(const StartupEntry &) const = default;
};

} // namespace quenra
