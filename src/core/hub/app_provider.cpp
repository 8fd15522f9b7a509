#include "hub/app_provider.h"

#include "projects/project_activity.h"
#include "settings/setting_keys.h"

#include <QDir>

namespace quenra {

AppProvider::AppProvider(DatabaseService *database, QObject *parent)
    : QObject(parent), db(database) {
    m_pool.setMaxThreadCount(32);
    addStoppable(&scanner);
    addStoppable(&cleaner);
    addStoppable(&fastScanService);
    // ---- Git repositories ----
    addStoppable(&gitService);
    addStoppable(&gitGcStop);
    // ---- Laravel ----
    addStoppable(&laravelService);
    // ---- Large files and duplicates ----
    addStoppable(&largeFileService);
    addStoppable(&duplicateFinder);
}

AppProvider::~AppProvider() {
    // Workers post back to this object; none may outlive it.
    for (Cancellable *service : m_stoppable)
        service->cancel();
    m_pool.waitForDone();
}

int AppProvider::activeProjectDays() const {
    bool ok = false;
    const int days = db->getSetting(SettingKeys::activeProjectDays).value_or(QString()).toInt(&ok);
    return ok && days >= 0 ? days : ProjectActivity::kDefaultDays;
}

bool AppProvider::movesToRecycleBin() const {
    return db->getSetting(SettingKeys::moveToRecycleBin).value_or(QString()) != u"false";
}

QString AppProvider::defaultScanPath() {
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        return profile;
#ifdef _WIN32
    return QStringLiteral("C:\\Users");
#else
    return QDir::homePath();
#endif
}

QFuture<bool> AppProvider::_recordClean(const QString &itemName, const QString &type,
                                        qint64 spaceFreed, const QString &path) {
    CleanRecord record;
    record.id = makeRecordId(itemName);
    record.date = QDateTime::currentDateTime();
    record.itemName = itemName;
    record.type = type;
    record.spaceFreed = spaceFreed;
    record.path = path;
    return db->addCleanRecord(record);
}

void AppProvider::stopRun(Cancellable &service, ScanState &state) {
    service.cancel();
    state = ScanState::done;
    notify();
}

} // namespace quenra

#include "moc_app_provider.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
