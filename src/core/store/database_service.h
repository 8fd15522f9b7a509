#pragma once

#include "store/clean_record.h"
#include "store/save_writer.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace quenra {

// All persistent state in one JSON document, data.json, kept in memory on the GUI thread and
// written back whole after every change. One instance per run, made in main() and handed down.
class DatabaseService : public QObject {
    Q_OBJECT
public:
    explicit DatabaseService(QObject *parent = nullptr);
    ~DatabaseService() override; // the newest document reaches the disk first

    // The folder the data file lives in, from the environment.
    static QString defaultDataDir();

    // Opens or creates the data file. Returns an error text naming the path and the reason when
    // the folder cannot be created or the first file cannot be written; empty on success.
    QString init(const QString &dataDir = defaultDataDir());

    // Reads the data file if there is one, without creating, copying or writing anything;
    // saves are refused. For readers such as the command-line tool.
    QString openReadOnly(const QString &dataDir = defaultDataDir());

    QString dbDir() const { return _dbDir; }
    QString dbPath() const { return _dbPath; }
    // Where an unreadable data file was copied before it gets replaced; empty when none was.
    QString keptAsidePath() const { return m_keptAside; }

    QFuture<bool> addCleanRecord(const CleanRecord &record);
    QList<CleanRecord> getCleanHistory() const;
    QList<DaySummary> getDaySummaries() const;
    QList<CleanRecord> getTodayRecords() const;
    qint64 getTodaySpaceFreed() const;
    qint64 getLifetimeSpaceFreed() const;

    QFuture<bool> cacheProject(const CachedProject &project);
    QStringList getCommunityPaths() const;
    QFuture<bool> setCommunityPaths(const QStringList &paths);

    std::optional<QString> getSetting(const QString &key) const;
    QFuture<bool> setSetting(const QString &key, const QString &value);

    static Json _defaultData();
    // Serialises the document as it is now and hands it to the writer.
    QFuture<bool> _save();
    // Blocks until every requested save has been written.
    void flush();

    // The document exactly as the data file holds it.
    static QByteArray serialise(const Json &document);
    const Json &document() const { return _data; }

signals:
    // A save failed; the text names the file and the reason.
    void saveFailed(const QString &message);

private:
    void setPaths(const QString &dataDir);
    // Loads the existing file; false when it is unreadable, not an object or wrongly typed.
    bool readDocument();
    const Json *member(const char *key, Json::value_t type) const;
    Json &memberForWrite(const char *key, Json::value_t type);

    QString _dbDir;
    QString _dbPath;
    Json _data = Json::object();
    QString m_keptAside;
    std::unique_ptr<SaveWriter> m_writer;
};

} // namespace quenra
