#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quenra::platform {

// One value of a registry key.
struct RegistryValue {
    QString name;     // whole, blanks and all; empty for the key's default value
    QString type;     // "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", ...
    QString text;     // a string value's data, unexpanded; empty for other types
    QByteArray bytes; // a binary value's data; empty for other types
};

// The values of a key written with its hive's short name ("HKCU\\Software\\..." or "HKLM\\...",
// 64-bit view), in the order the registry keeps them; nothing when the key cannot be opened.
// On Windows through the registry's own interface, so that any name comes back whole; elsewhere
// through a `reg` program on PATH (a stand-in that tests provide).
std::optional<QList<RegistryValue>> registryValues(const QString &key);

// The values one `reg query KEY` output lists: a name, the type and the data, separated by runs of
// blanks. The type column is found by its REG_ word, so a name or a command with two blanks in a
// row stays whole; binary data is read from its hex digits.
QList<RegistryValue> parseRegQuery(const QString &output);

} // namespace quenra::platform
