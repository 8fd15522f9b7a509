#include "store/database_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>

namespace quenra {

namespace {

// A stable string hash (the process-seeded qHash would differ between runs).
qint32 stableHash(const QString &text) {
    quint32 h = 0;
    for (QChar c : text)
        h = 31 * h + c.unicode();
    return qint32(h);
}

bool knownMembersWellTyped(const Json &doc) {
    const auto typed = [&doc](const char *key, bool (Json::*check)() const noexcept) {
        const auto it = doc.find(key);
        return it == doc.end() || ((*it).*check)();
    };
    if (!typed("cleanHistory", &Json::is_array) || !typed("projectCache", &Json::is_array) ||
        !typed("communityPaths", &Json::is_array) || !typed("settings", &Json::is_object))
        return false;
    const auto history = doc.find("cleanHistory");
    if (history != doc.end() &&
        !std::all_of(history->begin(), history->end(), [](const Json &r) { return r.is_object(); }))
        return false;
    const auto settings = doc.find("settings");
    if (settings != doc.end()) {
        const auto total = settings->find("totalLifetimeCleaned");
        if (total != settings->end() && !total->is_number_integer())
            return false;
    }
    return true;
}

} // namespace

DatabaseService::DatabaseService(QObject *parent) : QObject(parent) {}

DatabaseService::~DatabaseService() { flush(); }

QString DatabaseService::defaultDataDir() {
    QString base = qEnvironmentVariable("APPDATA");
#ifdef _WIN32
    // An unset APPDATA leaves the folder at the root of the current drive.
    return base + QStringLiteral("\\DalmoraCleaner");
#else
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("DalmoraCleaner")));
#endif
}

Json DatabaseService::_defaultData() {
    Json settings = Json::object();
    settings["totalLifetimeCleaned"] = 0;
    settings["lastScanDate"] = "";
    settings["appVersion"] = "2.0.0";
    Json doc = Json::object();
    doc["cleanHistory"] = Json::array();
    doc["projectCache"] = Json::array();
    doc["communityPaths"] = Json::array();
    doc["settings"] = std::move(settings);
    return doc;
}

QByteArray DatabaseService::serialise(const Json &document) {
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

void DatabaseService::setPaths(const QString &dataDir) {
    _dbDir = dataDir;
    _dbPath = QDir::toNativeSeparators(QDir(dataDir).filePath(QStringLiteral("data.json")));
}

bool DatabaseService::readDocument() {
    _data = _defaultData();
    QFile file(_dbPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    file.close();
    Json parsed = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return false;
    // Wrong-typed members read as empty; the rest of the document is kept.
    const bool wellTyped = knownMembersWellTyped(parsed);
    _data = std::move(parsed);
    return wellTyped;
}

QString DatabaseService::openReadOnly(const QString &dataDir) {
    setPaths(dataDir);
    m_writer.reset();
    if (!QFileInfo::exists(_dbPath)) {
        _data = _defaultData();
        return {};
    }
    readDocument();
    return {};
}

QString DatabaseService::init(const QString &dataDir) {
    setPaths(dataDir);
    m_writer = std::make_unique<SaveWriter>(_dbPath);

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(_dbDir.toStdWString()), ec);
    if (ec || !QFileInfo(_dbDir).isDir())
        return QStringLiteral("Cannot create the data folder %1: %2")
            .arg(_dbDir, ec ? QString::fromLocal8Bit(ec.message().c_str()) : QStringLiteral("not a folder"));

    if (!QFileInfo::exists(_dbPath)) {
        _data = _defaultData();
        const QString error = SaveWriter::writeAtomically(_dbPath, serialise(_data));
        if (!error.isEmpty())
            return QStringLiteral("Cannot write the data file %1: %2").arg(_dbPath, error);
        return {};
    }

    if (!readDocument()) {
        // Keep what the user had: the next save replaces the file.
        const QString aside = _dbPath + QStringLiteral(".corrupt-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = aside;
        for (int n = 2; QFile::exists(target); ++n)
            target = aside + QStringLiteral("-%1").arg(n);
        if (QFile::copy(_dbPath, target))
            m_keptAside = target;
    }
    return {};
}

const Json *DatabaseService::member(const char *key, Json::value_t type) const {
    const auto it = _data.find(key);
    return it != _data.end() && it->type() == type ? &*it : nullptr;
}

Json &DatabaseService::memberForWrite(const char *key, Json::value_t type) {
    Json &value = _data[key];
    if (value.type() != type)
        value = type == Json::value_t::array ? Json::array() : Json::object();
    return value;
}

QFuture<bool> DatabaseService::_save() {
    if (!m_writer)
        return QtFuture::makeReadyFuture(false);
    QFuture<bool> future = m_writer->write(serialise(_data));
    future.then(this, [this](bool ok) {
        if (!ok)
            emit saveFailed(QStringLiteral("Cannot write the data file %1: %2")
                                .arg(_dbPath, m_writer->lastError()));
    });
    return future;
}

void DatabaseService::flush() {
    if (m_writer)
        m_writer->waitForIdle();
}

QFuture<bool> DatabaseService::addCleanRecord(const CleanRecord &record) {
    memberForWrite("cleanHistory", Json::value_t::array).push_back(record.toJson());
    Json &settings = memberForWrite("settings", Json::value_t::object);
    Json &total = settings["totalLifetimeCleaned"];
    const qint64 before = total.is_number_integer() ? total.get<qint64>() : 0;
    total = before + record.spaceFreed;
    return _save();
}

QList<CleanRecord> DatabaseService::getCleanHistory() const {
    QList<CleanRecord> records;
    if (const Json *history = member("cleanHistory", Json::value_t::array)) {
        records.reserve(qsizetype(history->size()));
        for (const Json &item : *history) {
            if (item.is_object())
                records.push_back(CleanRecord::fromJson(item));
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const CleanRecord &a, const CleanRecord &b) { return a.date > b.date; });
    return records;
}

QList<DaySummary> DatabaseService::getDaySummaries() const {
    QList<DaySummary> days;
    QHash<QDate, qsizetype> index;
    for (const CleanRecord &r : getCleanHistory()) {
        const QDate key = r.date.date();
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, days.size());
            DaySummary day;
            day.date = r.date;
            days.push_back(day);
        }
        DaySummary &day = days[*it];
        ++day.count;
        day.totalFreed += r.spaceFreed;
        day.records.push_back(r);
    }
    std::stable_sort(days.begin(), days.end(),
                     [](const DaySummary &a, const DaySummary &b) { return a.date > b.date; });
    return days;
}

QList<CleanRecord> DatabaseService::getTodayRecords() const {
    const QDate today = QDateTime::currentDateTime().date();
    QList<CleanRecord> records;
    for (const CleanRecord &r : getCleanHistory()) {
        if (r.date.date() == today)
            records.push_back(r);
    }
    return records;
}

qint64 DatabaseService::getTodaySpaceFreed() const {
    qint64 sum = 0;
    for (const CleanRecord &r : getTodayRecords())
        sum += r.spaceFreed;
    return sum;
}

qint64 DatabaseService::getLifetimeSpaceFreed() const {
    const Json *settings = member("settings", Json::value_t::object);
    if (!settings)
        return 0;
    const auto it = settings->find("totalLifetimeCleaned");
    return it != settings->end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

QFuture<bool> DatabaseService::cacheProject(const CachedProject &project) {
    Json &cache = memberForWrite("projectCache", Json::value_t::array);
    const std::string path = toStd(project.path);
    auto it = std::find_if(cache.begin(), cache.end(), [&path](const Json &e) {
        const auto p = e.is_object() ? e.find("path") : e.end();
        return e.is_object() && p != e.end() && p->is_string() && p->get_ref<const std::string &>() == path;
    });
    if (it == cache.end())
        cache.push_back(project.toJson());
    else
        *it = project.toJson();
    return _save();
}

QStringList DatabaseService::getCommunityPaths() const {
    QStringList paths;
    if (const Json *list = member("communityPaths", Json::value_t::array)) {
        for (const Json &p : *list)
            paths << toQString(p);
    }
    return paths;
}

QFuture<bool> DatabaseService::setCommunityPaths(const QStringList &paths) {
    Json list = Json::array();
    for (const QString &p : paths)
        list.push_back(toStd(p));
    _data["communityPaths"] = std::move(list);
    return _save();
}

std::optional<QString> DatabaseService::getSetting(const QString &key) const {
    const Json *settings = member("settings", Json::value_t::object);
    if (!settings)
        return std::nullopt;
    const auto it = settings->find(toStd(key));
    if (it == settings->end() || it->is_null())
        return std::nullopt;
    return toQString(*it);
}

QFuture<bool> DatabaseService::setSetting(const QString &key, const QString &value) {
    memberForWrite("settings", Json::value_t::object)[toStd(key)] = toStd(value);
    return _save();
}

QString makeRecordId(const QString &itemName) {
    return QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_' +
           QString::number(stableHash(itemName));
}

} // namespace quenra

#include "moc_database_service.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
