/*
 * Reads the values of one registry key through the Windows API. The key text is split into hive
 * and path, the opened key tells how many values it has and how long the longest name is, and each
 * index is then turned into a name and that name into data. A value that fails to read is left out
 * alone, while a key that cannot be opened or queried gives no list at all.
 */
#include "platform/registry.h"

#include <windows.h>

#include <vector>

namespace quenra::platform {

namespace {

QString typeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return QStringLiteral("REG_SZ");
    case REG_EXPAND_SZ:
        return QStringLiteral("REG_EXPAND_SZ");
    case REG_BINARY:
        return QStringLiteral("REG_BINARY");
    case REG_DWORD:
        return QStringLiteral("REG_DWORD");
    case REG_MULTI_SZ:
        return QStringLiteral("REG_MULTI_SZ");
    case REG_QWORD:
        return QStringLiteral("REG_QWORD");
    default:
        return QStringLiteral("REG_NONE");
    }
}

} // namespace

std::optional<QList<RegistryValue>> registryValues(const QString &key) {
    const qsizetype cut = key.indexOf(u'\\');
    const QString hive = key.left(cut).toUpper();
    HKEY root = nullptr;
    if (hive == u"HKCU" || hive == u"HKEY_CURRENT_USER")
        root = HKEY_CURRENT_USER;
    else if (hive == u"HKLM" || hive == u"HKEY_LOCAL_MACHINE")
        root = HKEY_LOCAL_MACHINE;
    else
        return std::nullopt;
    // Without a backslash the key is the hive alone: left(-1) above gives the whole text, and the
    // empty path opens the root itself.
    const std::wstring path = cut < 0 ? std::wstring() : key.mid(cut + 1).toStdWString();
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(handle);
        return std::nullopt;
    }
    QList<RegistryValue> values;
    // The longest name is reported without its terminating null, which RegEnumValueW also writes,
    // hence one more.
    std::vector<wchar_t> name(longestName + 1);
    for (DWORD i = 0; i < count; ++i) {
        // Set again on each turn, as the call takes the buffer's size in and writes the name's
        // length back.
        DWORD nameLength = DWORD(name.size());
        DWORD type = 0;
        if (RegEnumValueW(handle, i, name.data(), &nameLength, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        RegistryValue value;
        value.name = QString::fromWCharArray(name.data(), int(nameLength));
        value.type = typeName(type);
        // The data is asked for by name, at the size the key says it has now.
        const std::wstring valueName(name.data(), nameLength);
        DWORD size = 0;
        if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            continue;
        // The spare character keeps the buffer from being empty for a value of zero bytes; a null
        // pointer would make the second call only report the size.
        std::vector<BYTE> data(size + sizeof(wchar_t));
        DWORD got = size;
        if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
            continue;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            const auto *text = reinterpret_cast<const wchar_t *>(data.data());
            // got counts bytes, and a stored string may or may not end in nulls: "ab" with one
            // null is 6 bytes, so 3 characters, trimmed to 2.
            qsizetype length = qsizetype(got / sizeof(wchar_t));
            while (length > 0 && text[length - 1] == L'\0')
                --length;
            value.text = QString::fromWCharArray(text, length);
        } else if (type == REG_BINARY) {
            value.bytes = QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(got));
        }
        values.push_back(value);
    }
    RegCloseKey(handle);
    return values;
}

} // namespace quenra::platform
