#pragma once

#include <QString>

namespace quenra {

// Names of the outside addresses kept as text settings in the data store.
namespace SettingKeys {
inline const QString aiBaseUrl = QStringLiteral("aiBaseUrl");
inline const QString backendBaseUrl = QStringLiteral("backendBaseUrl");
inline const QString cloudflaredInstallerUrl = QStringLiteral("cloudflaredInstallerUrl");
// Cleaning choices the user makes in Settings.
inline const QString moveToRecycleBin = QStringLiteral("moveToRecycleBin"); // "true" or "false"
inline const QString activeProjectDays = QStringLiteral("activeProjectDays");
} // namespace SettingKeys

// Names of the keys kept in the operating system's credential store, never in the data file.
namespace SecretNames {
inline const QString aiApiKey = QStringLiteral("aiApiKey");
inline const QString accountKey = QStringLiteral("accountKey");
} // namespace SecretNames

} // namespace quenra
