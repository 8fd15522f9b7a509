#pragma once

#include "store/clean_record.h"
#include "store/data_file.h"
#include "store/save_writer.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace quenra {

// All persistent state in one JSON document, data.json, kept in memory on the GUI thread and
// written back whole after every change, merged with what other processes wrote meanwhile. One
// instance per run, made in main() and handed down.
class DatabaseService : public QObject {
    Q_OBJECT
public:
    explicit DatabaseService(QObject *parent = nullptr);
    ~DatabaseService() override; // the newest document reaches the disk first

    // The folder the data file lives in, from the environment.
    static QString defaultDataDir();

    // Opens or creates the data file. Returns an error text naming the path and the reason when
    // the folder cannot be created or the first file cannot be written; empty on success. A file
    // that cannot be read, or is damaged and cannot be copied aside, does not stop the start:
    // savingBlocked() then says so, and nothing is written over it.
    QString init(const QString &dataDir = defaultDataDir());

    // Reads the data file if there is one, without creating, copying or writing anything;
    // saves are refused. For readers such as the command-line tool. Returns the text that
    // savingBlocked() would give when the file is there but cannot be read.
    QString openReadOnly(const QString &dataDir = defaultDataDir());

    QString dbDir() const { return _dbDir; }
    QString dbPath() const { return _dbPath; }
    // Where an unreadable data file was copied before it gets replaced; empty when none was.
    QString keptAsidePath() const;
    // Why saves cannot reach the file (path and reason), as told to the user; empty once a
    // save has succeeded.
    QString savingBlocked() const { return m_blocked; }
    // Why a clean record made here has not reached the file, or an empty text when every one
    // has. Such a record stays in memory and goes with the next save.
    QString unsavedRecordReason() const;
    // "The clean worked, but its record could not be saved: " + reason.
    static QString unsavedRecordText(const QString &reason);

    QFuture<bool> addCleanRecord(const CleanRecord &record);
    // Marks the record with that id as put back from the Recycle Bin; the record stays.
    QFuture<bool> markRestored(const QString &id, const QDateTime &when);
    // Marks the record with that id as freed by Quenra emptying the Recycle Bin.
    QFuture<bool> markBinEmptied(const QString &id, const QDateTime &when);
    QList<CleanRecord> getCleanHistory() const;
    QList<DaySummary> getDaySummaries() const;
    QList<CleanRecord> getTodayRecords() const;
    qint64 getTodaySpaceFreed() const;
    qint64 getLifetimeSpaceFreed() const;
    // Moved to the Recycle Bin and still held there: today's, and every day's.
    qint64 getTodayInRecycleBin() const;
    qint64 getLifetimeInRecycleBin() const;

    QFuture<bool> cacheProject(const CachedProject &project);
    QStringList getCommunityPaths() const;
    QFuture<bool> setCommunityPaths(const QStringList &paths);

    std::optional<QString> getSetting(const QString &key) const;
    QFuture<bool> setSetting(const QString &key, const QString &value);

    static Json _defaultData();
    // Saves every change not yet on disk: under a lock beside the file, merged into what the
    // file holds now, so that another process's records are kept.
    QFuture<bool> _save();
    // Blocks until every requested save has run.
    void flush();

    const Json &document() const { return _data; }
    // Moves on with every change of the document in memory, so a reader can skip what it has seen.
    std::uint64_t revision() const { return m_revision; }

signals:
    // A save failed; the text names the file and the reason.
    void saveFailed(const QString &message);

private:
    void setPaths(const QString &dataDir);
    // Reads the file into the document; the text that blocks saving when it cannot be used.
    QString load();
    const Json *member(const char *key, Json::value_t type) const;
    // Applies a change in memory at once and saves it.
    QFuture<bool> change(DocumentChange::Kind kind, Json value, std::string key = {});
    // Takes the document a save wrote: the changes it held are on disk, the later ones are
    // applied again on top.
    void adopt(Json written, std::uint64_t newest);
    void reportSaveFailure(const QString &message);

    QString _dbDir;
    QString _dbPath;
    Json _data = Json::object();
    std::shared_ptr<DataFile> m_file;
    std::unique_ptr<SaveWriter> m_writer;
    std::vector<DocumentChange> m_pending; // made here and not yet known to be on disk
    std::uint64_t m_nextSeq = 1;
    std::uint64_t m_revision = 0;
    QString m_blocked;
    QString m_lastReported; // a failure is told once, not at every save that meets it
};

} // namespace quenra
