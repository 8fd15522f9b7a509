/*
 * Keeps the document in memory and turns each edit into a numbered change that is applied at once,
 * queued in m_pending and handed to the writer. A save job merges the pending changes into the
 * file under its lock, then posts the merged document back to this object, where adopt() swaps it
 * in and replays the changes made since. The getters read only the copy in memory, so they see an
 * edit before it is on disk. init() or openReadOnly() has to run before load() or a save can work,
 * since they set the paths and the file object.
 */
#include "store/database_service.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace quenra {

namespace {

// A stable string hash (the process-seeded qHash would differ between runs).
qint32 stableHash(const QString &text) {
    // Unsigned, so that overflow wraps instead of being undefined: "ab" gives 31 * 97 + 98 = 3105.
    // A long text can end up negative after the cast.
    quint32 h = 0;
    for (QChar c : text)
        h = 31 * h + c.unicode();
    return qint32(h);
}

} // namespace

DatabaseService::DatabaseService(QObject *parent) : QObject(parent) {}

DatabaseService::~DatabaseService() {
    // Save jobs capture this object, so they must have run before its members go away.
    flush();
}

QString DatabaseService::defaultDataDir() {
    QString base = qEnvironmentVariable("APPDATA");
#ifdef _WIN32
    // An unset APPDATA leaves the folder at the root of the current drive. A value written
    // with '/' is still shown with the system's separator throughout.
    return QDir::toNativeSeparators(base + QStringLiteral("\\DalmoraCleaner"));
#else
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("DalmoraCleaner")));
#endif
}

Json DatabaseService::_defaultData() {
    return defaultDocument();
}

void DatabaseService::setPaths(const QString &dataDir) {
    _dbDir = dataDir;
    _dbPath = QDir::toNativeSeparators(QDir(dataDir).filePath(QStringLiteral("data.json")));
    // A save already queued holds its own reference to the previous file object, so replacing it
    // here does not pull it from under that save.
    m_file = std::make_shared<DataFile>(_dbPath);
}

QString DatabaseService::keptAsidePath() const {
    return m_file ? m_file->keptAsidePath() : QString();
}

QString DatabaseService::load() {
    // Starting from the defaults leaves a usable document on every early return below, whether the
    // file is missing or cannot be read.
    _data = defaultDocument();
    ++m_revision;
    const DataFile::Contents disk = m_file->read();
    if (!disk.error.isEmpty())
        return m_file->unreadableText(disk.error);
    if (!disk.found)
        return {};
    LoadedDocument loaded = loadDocument(disk.bytes);
    _data = std::move(loaded.document);
    // A read-only reader copies nothing; a writer keeps what the user had before any save.
    if (loaded.damaged && m_writer) {
        const QString error = m_file->keepAside(disk.bytes);
        if (!error.isEmpty())
            return m_file->damagedText(error);
    }
    return {};
}

QString DatabaseService::openReadOnly(const QString &dataDir) {
    // Dropped before load(), which takes the lack of a writer as the sign to copy nothing aside;
    // _save() later answers false for the same reason.
    m_writer.reset();
    setPaths(dataDir);
    return load();
}

QString DatabaseService::init(const QString &dataDir) {
    setPaths(dataDir);
    // Made before load() below, which copies a damaged file aside only when there is a writer.
    m_writer = std::make_unique<SaveWriter>();

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(_dbDir.toStdWString()), ec);
    if (ec || !QFileInfo(_dbDir).isDir())
        return QStringLiteral("Cannot create the data folder %1: %2")
            .arg(_dbDir, ec ? QString::fromLocal8Bit(ec.message().c_str()) : QStringLiteral("not a folder"));

    // A file that exists but cannot be read also counts as found, so it goes to load() and is not
    // taken for a first start.
    if (!m_file->read().found) {
        // First start: the default document is written at once, through the lock like any save.
        Json written;
        // Merging no changes still reads the file under the lock: if another process created it
        // since the check above, its content is kept and becomes the document here.
        const QString error = m_file->merge({}, &written);
        if (!error.isEmpty())
            return error;
        _data = std::move(written);
        ++m_revision;
        return {};
    }
    m_blocked = load();
    return {};
}

// A member of the wrong type is treated like a missing one, so callers need only a null check. The
// pointer leads into _data and must not be kept across a change or adopt().
const Json *DatabaseService::member(const char *key, Json::value_t type) const {
    const auto it = _data.find(key);
    return it != _data.end() && it->type() == type ? &*it : nullptr;
}

QFuture<bool> DatabaseService::_save() {
    if (!m_writer)
        return QtFuture::makeReadyFuture(false);
    // The job gets a copy of the whole pending list, so changes from a failed save go along again.
    // Repeats do no harm: if one job carries change 1 and the next carries 1 and 2, merge() skips
    // 1 the second time once it has been written.
    QFuture<bool> future = m_writer->submit([this, file = m_file, changes = m_pending]() -> QString {
        Json written;
        const QString error = file->merge(changes, &written);
        if (error.isEmpty()) {
            // Changes are appended in rising order, so the last has the highest number. Numbers
            // start at 1, so 0 makes adopt() drop nothing.
            const std::uint64_t newest = changes.empty() ? 0 : changes.back().seq;
            // The job only posts the result: _data and m_pending are touched in this object's
            // thread, without a lock.
            QMetaObject::invokeMethod(
                this,
                [this, written = std::move(written), newest]() mutable { adopt(std::move(written), newest); },
                Qt::QueuedConnection);
        }
        return error;
    });
    future.then(this, [this](bool ok) {
        if (!ok)
            reportSaveFailure(m_writer->lastError());
    });
    return future;
}

void DatabaseService::adopt(Json written, std::uint64_t newest) {
    // With 5, 6 and 7 pending and a save that wrote up to 6, only 7 stays and is applied again
    // below; without that, it would vanish from memory until its own save came back.
    std::erase_if(m_pending, [newest](const DocumentChange &c) { return c.seq <= newest; });
    _data = std::move(written);
    ++m_revision;
    for (const DocumentChange &c : m_pending)
        applyChange(_data, c);
    // A save went through, so the block is over, and the same failure would be news if it came
    // again.
    m_blocked.clear();
    m_lastReported.clear();
}

void DatabaseService::reportSaveFailure(const QString &message) {
    if (message == m_lastReported)
        return;
    m_lastReported = message;
    emit saveFailed(message);
}

QFuture<bool> DatabaseService::change(DocumentChange::Kind kind, Json value, std::string key) {
    DocumentChange c;
    c.seq = m_nextSeq++;
    c.kind = kind;
    c.value = std::move(value);
    c.key = std::move(key);
    // Applied before the move into m_pending empties c, and queued before _save(), which copies
    // the list as it stands.
    applyChange(_data, c);
    ++m_revision;
    m_pending.push_back(std::move(c));
    return _save();
}

// A record leaves m_pending only when adopt() runs, so one whose save is still under way counts as
// unsaved too. The writer's last error is preferred, then the reason found at start, then a
// general text.
QString DatabaseService::unsavedRecordReason() const {
    const bool unsaved = std::any_of(m_pending.cbegin(), m_pending.cend(), [](const DocumentChange &c) {
        return c.kind == DocumentChange::Kind::AddRecord;
    });
    if (!unsaved)
        return {};
    const QString reason = m_writer ? m_writer->lastError() : QString();
    return reason.isEmpty() ? (m_blocked.isEmpty() ? QStringLiteral("the data file was not written") : m_blocked)
                            : reason;
}

QString DatabaseService::unsavedRecordText(const QString &reason) {
    return QStringLiteral("The clean worked, but its record could not be saved: ") + reason;
}

// The adopt() calls posted by finished saves still wait for the event loop, so m_pending may hold
// changes that are already on disk when this returns.
void DatabaseService::flush() {
    if (m_writer)
        m_writer->waitForIdle();
}

QFuture<bool> DatabaseService::addCleanRecord(const CleanRecord &record) {
    CleanRecord stored = record;
    // A negative size would lower the totals, so it is stored as 0.
    stored.spaceFreed = std::max<qint64>(0, record.spaceFreed);
    return change(DocumentChange::Kind::AddRecord, stored.toJson());
}

QFuture<bool> DatabaseService::markRestored(const QString &id, const QDateTime &when) {
    return change(DocumentChange::Kind::MarkRestored, toStd(toIsoMillis(when)), toStd(id));
}

QFuture<bool> DatabaseService::markBinEmptied(const QString &id, const QDateTime &when) {
    return change(DocumentChange::Kind::MarkBinEmptied, toStd(toIsoMillis(when)), toStd(id));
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
    // Newest first; records of the same time keep their order in the file.
    std::stable_sort(records.begin(), records.end(),
                     [](const CleanRecord &a, const CleanRecord &b) { return a.date > b.date; });
    return records;
}

QList<DaySummary> DatabaseService::getDaySummaries() const {
    QList<DaySummary> days;
    // Maps a date to a position in days rather than to a pointer, which growing the list could
    // leave dangling.
    QHash<QDate, qsizetype> index;
    for (const CleanRecord &r : getCleanHistory()) {
        const QDate key = r.date.date();
        auto it = index.find(key);
        if (it == index.end()) {
            // The size before the append is the position the new day is about to take.
            it = index.insert(key, days.size());
            DaySummary day;
            // Records come newest first, so a day carries the time of its latest one: with records
            // at 18:00 and 09:00 it shows 18:00.
            day.date = r.date;
            days.push_back(day);
        }
        DaySummary &day = days[*it];
        // A record restored from the bin stays listed, but counts as nothing cleaned.
        if (!r.restored.isValid()) {
            ++day.count;
            day.totalFreed = saturatingAdd(day.totalFreed, r.freedBytes());
            day.totalInBin = saturatingAdd(day.totalInBin, r.heldInBin());
        }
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
        sum = saturatingAdd(sum, r.freedBytes());
    return sum;
}

qint64 DatabaseService::getTodayInRecycleBin() const {
    qint64 sum = 0;
    for (const CleanRecord &r : getTodayRecords())
        sum = saturatingAdd(sum, r.heldInBin());
    return sum;
}

qint64 DatabaseService::getLifetimeInRecycleBin() const {
    qint64 sum = 0;
    for (const CleanRecord &r : getCleanHistory())
        sum = saturatingAdd(sum, r.heldInBin());
    return sum;
}

qint64 DatabaseService::getLifetimeSpaceFreed() const {
    // The freed total is a running figure stored in the settings, not a sum over the history; it
    // reads as 0 when absent or not a valid size.
    const Json *settings = member("settings", Json::value_t::object);
    if (!settings)
        return 0;
    const auto it = settings->find("totalLifetimeCleaned");
    return it != settings->end() ? readSize(*it).value_or(0) : 0;
}

QFuture<bool> DatabaseService::cacheProject(const CachedProject &project) {
    return change(DocumentChange::Kind::CacheProject, project.toJson());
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
    // The change carries the complete list, not the difference from the current one.
    Json list = Json::array();
    for (const QString &p : paths)
        list.push_back(toStd(p));
    return change(DocumentChange::Kind::SetCommunityPaths, std::move(list));
}

std::optional<QString> DatabaseService::getSetting(const QString &key) const {
    const Json *settings = member("settings", Json::value_t::object);
    if (!settings)
        return std::nullopt;
    const auto it = settings->find(toStd(key));
    // A stored null counts as not set.
    if (it == settings->end() || it->is_null())
        return std::nullopt;
    return toQString(*it);
}

QFuture<bool> DatabaseService::setSetting(const QString &key, const QString &value) {
    return change(DocumentChange::Kind::SetSetting, toStd(value), toStd(key));
}

QString makeRecordId(const QString &itemName) {
    // Saves merge records by id, so two records of one name made within one millisecond must
    // still differ: each id takes a later millisecond than the one before it.
    static std::atomic<qint64> last{0};
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    qint64 before = last.load();
    // A failed exchange reloads before, and the next try computes its value afresh. With last at
    // 1000 and the clock also at 1000, 1001 is stored; a clock set back to 990 then gives 1002.
    while (!last.compare_exchange_weak(before, std::max(ms, before + 1)))
        ;
    // After the exchange, before holds the value that was replaced, so this yields the very number
    // just stored.
    ms = std::max(ms, before + 1);
    return QString::number(ms) + u'_' + QString::number(stableHash(itemName));
}

} // namespace quenra

#include "moc_database_service.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
