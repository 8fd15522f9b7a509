#pragma once

#include <QString>

namespace quenra::platform {

// The Windows environment the features read, with the natural stand-ins on other systems.
QString envOr(const char *name, const QString &fallback = {});
QString userProfile();   // USERPROFILE, else the home folder
QString localAppData();  // LOCALAPPDATA, else USERPROFILE\AppData\Local
QString roamingAppData(); // APPDATA, else USERPROFILE\AppData\Roaming
QString tempDir();       // TEMP, else the system's temporary folder
QString systemRoot();    // SystemRoot, else C:\Windows
QString machineName();   // COMPUTERNAME, else the host name
QString userName();      // USERNAME, else USER
// Joins with the native separator.
QString joinPath(const QString &base, const QString &relative);

} // namespace quenra::platform
