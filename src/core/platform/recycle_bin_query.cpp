/*
 * Answers in two ways what deleted data is waiting: on Windows the shell gives one total and no
 * folders are named, elsewhere there is no total and the trash folder is named instead.
 */
#include "platform/recycle_bin_query.h"

#include <QDir>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace quenra::platform {

#ifdef _WIN32

std::optional<qint64> shellRecycleBinBytes() {
    SHQUERYRBINFO info{};
    // The shell tells the structure's version by cbSize, so it must be set before the call.
    info.cbSize = sizeof(info);
    if (FAILED(::SHQueryRecycleBinW(nullptr, &info)))
        return std::nullopt;
    return qint64(info.i64Size);
}

QStringList desktopTrashFolders() {
    return {};
}

#else

std::optional<qint64> shellRecycleBinBytes() {
    return std::nullopt;
}

QStringList desktopTrashFolders() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules accept only absolute paths here, so a relative value counts as unset.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return {QDir(dataHome).filePath(QStringLiteral("Trash"))};
}

#endif

} // namespace quenra::platform
