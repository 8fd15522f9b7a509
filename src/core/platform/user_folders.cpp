/*
 * Lists the signed-in user's shell folders and recycle bin folders on Windows; elsewhere both
 * lists are empty. knownFolders asks the shell for each place, while userRecycleBins puts paths
 * together from the account's SID and the drive letters in use. Failures are not reported: a
 * folder that cannot be resolved is left out, and without a SID there are no bins.
 */
#include "platform/user_folders.h"

#ifdef _WIN32
// windows.h first: the others build on its types.
#include <windows.h>

#include <initguid.h>

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>
#endif

#include <QDir>

namespace quenra::platform {

#ifdef _WIN32

namespace {

QString currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    QString sid;
    // The first query is expected to fail and only reports the size; needed stays 0 if even that
    // is unknown.
    DWORD needed = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    // Holds the TOKEN_USER and the SID it points to, so it must outlive the conversion below.
    QByteArray buffer(int(needed), '\0');
    if (needed > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed)) {
        wchar_t *text = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &text)) {
            sid = QString::fromWCharArray(text);
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return sid;
}

} // namespace

QList<KnownFolder> knownFolders() {
    const std::pair<const char *, const KNOWNFOLDERID *> ids[] = {
        {"Documents", &FOLDERID_Documents}, {"Desktop", &FOLDERID_Desktop},
        {"Pictures", &FOLDERID_Pictures},   {"Music", &FOLDERID_Music},
        {"Videos", &FOLDERID_Videos},       {"Downloads", &FOLDERID_Downloads},
        {"OneDrive", &FOLDERID_SkyDrive}};
    QList<KnownFolder> out;
    for (const auto &[name, id] : ids) {
        // Null again for each folder, since the buffer is freed after a failed call too and
        // CoTaskMemFree accepts null.
        wchar_t *path = nullptr;
        // KF_FLAG_DONT_VERIFY: a folder on a disconnected drive is still protected by its place.
        if (SUCCEEDED(::SHGetKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path && *path)
            out.push_back(
                {QString::fromLatin1(name), QDir::toNativeSeparators(QString::fromWCharArray(path))});
        ::CoTaskMemFree(path);
    }
    return out;
}

QStringList userRecycleBins() {
    const QString sid = currentUserSid();
    if (sid.isEmpty())
        return {};
    QStringList out;
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A:, so a mask of 12 (bits 2 and 3) means C: and D:.
        if (!(drives & (1u << i)))
            continue;
        const QString root = QChar(u'A' + i) + QStringLiteral(":\\");
        if (::GetDriveTypeW(reinterpret_cast<const wchar_t *>(root.utf16())) == DRIVE_FIXED)
            out << root + QStringLiteral("$Recycle.Bin\\") + sid;
    }
    return out;
}

#else

QList<KnownFolder> knownFolders() {
    return {};
}

QStringList userRecycleBins() {
    return {};
}

#endif

} // namespace quenra::platform
