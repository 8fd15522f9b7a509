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
// The folder a catalogue location is written relative to, or an empty text when there is none
// (its locations are then left out, never taken relative to the working folder). The Windows
// variable (USERPROFILE, LOCALAPPDATA, APPDATA, TEMP, SystemRoot) when it holds a full path;
// off Windows an unset one has its desktop counterpart: USERPROFILE the home folder, LOCALAPPDATA
// XDG_CACHE_HOME or ~/.cache, APPDATA XDG_CONFIG_HOME or ~/.config. TEMP and SystemRoot have
// none: a shared /tmp is not one user's to empty, and there is no Windows folder.
QString locationBase(const char *name);
// Joins with the native separator.
QString joinPath(const QString &base, const QString &relative);

} // namespace quenra::platform
