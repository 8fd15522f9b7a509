/*
 * Checks where the program believes the user's folders and recycle bins are. On Windows the first
 * test moves a folder by editing the registry, only under wine, and expects both the folder list
 * and the protection check to follow, then to return to the old path. The second compares the
 * user's bins with the rows the fast scan offers for them. On other systems both lists must be
 * empty and the scan keeps a single bin row.
 */
#include "fastscan/fast_scan_service.h"
#include "fs/protected_locations.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace quenra;
using namespace quenra::platform;

namespace {

#ifdef _WIN32
// ntdll.dll is loaded in every Windows process, and only wine's own exports this function.
bool underWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Where the shell keeps one of the user's folders, put back as it was when this ends.
class ShellFolderGuard {
public:
    // The old value is read before the new one is written, as the destructor has nothing else to
    // restore from.
    ShellFolderGuard(const wchar_t *value, const QString &path) : m_value(value) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                          &m_key, nullptr);
        // Room in the buffer on the way in, the value's real length on the way out.
        DWORD bytes = sizeof m_old;
        m_had = ::RegQueryValueExW(m_key, m_value, nullptr, &m_type, reinterpret_cast<BYTE *>(m_old),
                                   &bytes) == ERROR_SUCCESS;
        m_oldBytes = bytes;
        // The closing null is stored as well: a path of 20 characters is written as 21 x 2 = 42
        // bytes.
        const std::wstring text = path.toStdWString();
        ::RegSetValueExW(m_key, m_value, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                         DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    // A value that was not there before is deleted rather than written back empty.
    ~ShellFolderGuard() {
        if (m_had)
            ::RegSetValueExW(m_key, m_value, 0, m_type, reinterpret_cast<const BYTE *>(m_old), m_oldBytes);
        else
            ::RegDeleteValueW(m_key, m_value);
        ::RegCloseKey(m_key);
    }

private:
    static constexpr const wchar_t *kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    // Only the pointer is kept, so the caller's string must outlive the guard.
    const wchar_t *m_value;
    HKEY m_key = nullptr;
    bool m_had = false;
    // Kept with the raw bytes so that the value goes back with the type it had.
    DWORD m_type = REG_EXPAND_SZ;
    wchar_t m_old[1024] = {};
    DWORD m_oldBytes = 0;
};

// Asks for the list anew on each call, which lets the test see the folder before, during and after
// the move. Empty when the name is not listed.
QString pathOf(const QString &name) {
    for (const KnownFolder &known : knownFolders()) {
        if (known.name == name)
            return known.path;
    }
    return {};
}
#endif

} // namespace

class TestUserFolders : public QObject {
    Q_OBJECT
private slots:
    void movedFoldersAreFoundWhereTheShellKeepsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // under User Shell Folders
        // The registry does not always use the folder's name, hence the second column.
        QTest::newRow("Documents") << "Documents"
                                   << "Personal";
        QTest::newRow("Desktop") << "Desktop"
                                 << "Desktop";
        QTest::newRow("Pictures") << "Pictures"
                                  << "My Pictures";
        QTest::newRow("Downloads") << "Downloads"
                                   << "{374DE290-123F-4565-9164-39C4925E467B}";
    }
    void movedFoldersAreFoundWhereTheShellKeepsThem() {
#ifndef _WIN32
        QVERIFY(knownFolders().isEmpty()); // the profile's own sub-folders stand in elsewhere
#else
        QFETCH(QString, name);
        QFETCH(QString, value);
        if (!underWine())
            QSKIP("moves one of the user's folders in the registry: only in wine's own prefix");
        QTemporaryDir elsewhere;
        const QString moved = QDir::toNativeSeparators(elsewhere.path() + QStringLiteral("/Moved ") + name);
        QVERIFY(QDir().mkpath(moved));
        const QString before = pathOf(name);
        QVERIFY2(!before.isEmpty(), qPrintable(name + " is not known before the move"));
        // Were both paths the same, the comparison after the move would prove nothing.
        QVERIFY(before.compare(moved, Qt::CaseInsensitive) != 0);
        {
            // Lives in a block inside the temporary folder's scope, so the registry points back to
            // the old place before that folder is removed.
            const ShellFolderGuard guard(reinterpret_cast<const wchar_t *>(value.utf16()), moved);
            QCOMPARE(pathOf(name), moved);
            // No such file is made: the check has to judge by the path alone.
            const QString inside = moved + QStringLiteral("\\notes.txt");
            QCOMPARE(fs::ProtectedLocations::check(inside),
                     QStringLiteral("it is inside the user's %1 folder").arg(name));
        }
        QCOMPARE(pathOf(name), before);
#endif
    }

    void recycleBinRowsAreTheUsersOwn() {
        const QStringList bins = userRecycleBins();
        QList<CatalogueEntry> rows;
        for (const auto &row : FastScanService::getCommonPaths()) {
            if (row.name.startsWith(QLatin1String("Recycle Bin")))
                rows << row;
        }
#ifndef _WIN32
        QVERIFY(bins.isEmpty());
        QCOMPARE(rows.size(), 1);
#else
        // One folder per fixed drive, named by this account's SID, never a drive's whole bin.
        static const QRegularExpression form(QStringLiteral(R"(^[A-Z]:\\\$Recycle\.Bin\\S-1-5-21(-\d+)+$)"));
        QVERIFY(!bins.isEmpty());
        QVERIFY2(bins.first().startsWith(QLatin1String("C:")), qPrintable(bins.join(u' ')));
        for (const QString &bin : bins) {
            QVERIFY2(form.match(bin).hasMatch(), qPrintable(bin));
            // Without the drive, "C:\" being three characters, all bins must name the same
            // account.
            QCOMPARE(bin.mid(3), bins.first().mid(3));
            QCOMPARE(::GetDriveTypeW(reinterpret_cast<const wchar_t *>(bin.left(3).utf16())),
                     UINT(DRIVE_FIXED));
        }
        QCOMPARE(rows.size(), bins.size());
        QCOMPARE(rows.first().name, QStringLiteral("Recycle Bin"));
        QCOMPARE(rows.first().path, bins.first());
        // Rows run parallel to the bins. Only the first goes without its drive; one on D: is
        // called "Recycle Bin (D:)".
        for (qsizetype i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).name, QStringLiteral("Recycle Bin (%1)").arg(bins.at(i).left(2)));
            QCOMPARE(rows.at(i).path, bins.at(i));
        }
#endif
    }
};

QTEST_GUILESS_MAIN(TestUserFolders)
#include "tst_user_folders.moc"
