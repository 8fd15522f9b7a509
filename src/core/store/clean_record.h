#pragma once

#include "fs/file_status.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace quenra {

using Json = nlohmann::ordered_json;

// Which file the Recycle Bin took and from which folder, as checked when it went; a restore
// goes only where both still are what they were.
struct BinIdentity {
    fs::FileId entry;
    fs::FileId folder;
    bool operator==(const BinIdentity &) const = default;
};

// One entry of the clean history, as stored in the data file.
struct CleanRecord {
    QString id;
    QDateTime date; // local time
    QString itemName;
    QString type; // the feature that cleaned: "flutter", "fast_scan", "system", ...
    qint64 spaceFreed = 0;
    QString path;
    // Items moved to the Recycle Bin instead of deleted: where each was and where the bin keeps
    // it, and their bytes (spaceFreed counts only those that left their volume). Empty for a
    // permanent clean; then these members are not written.
    QList<QPair<QString, QString>> inBin;
    QList<BinIdentity> inBinIds; // one per inBin entry; unknown for records older than the ids
    qint64 bytesInBin = 0;
    QDateTime restored; // when the items were put back; invalid while they are in the bin
    // When Quenra emptied the bin that held the items: their bytes count as freed from then on.
    QDateTime binEmptied;

    // What the History shows beside a bin record; empty for a permanent clean.
    QString binNote() const;
    // Bytes the Recycle Bin still holds on the items' own volume: counted apart from what was
    // freed, nothing once restored or emptied.
    qint64 heldInBin() const;
    // What the record counts as freed: nothing once restored; what left the volume, and once
    // Quenra emptied the bin, what the bin held too.
    qint64 freedBytes() const;

    Json toJson() const;
    // Missing texts read as "", a date that does not parse as now, a missing or unusable size as 0.
    static CleanRecord fromJson(const Json &json);
};

// A Flutter project folder seen by a scan; written to the data file, never read back.
struct CachedProject {
    QString path;
    QString type = QStringLiteral("flutter");
    QDateTime lastSeen;
    qint64 buildSize = 0;

    Json toJson() const;
};

// The records of one local calendar day; computed, never stored.
struct DaySummary {
    QDateTime date; // the newest record's time
    int count = 0;
    qint64 totalFreed = 0;
    qint64 totalInBin = 0; // moved to the Recycle Bin and still there, apart from totalFreed
    QList<CleanRecord> records; // newest first
};

// Local date-time as the data file writes it: YYYY-MM-DDTHH:MM:SS.mmm.
QString toIsoMillis(const QDateTime &dateTime);
// Accepts ISO 8601 with or without fractions (microseconds are cut to milliseconds).
QDateTime parseIsoDateTime(const QString &text);

// A record's feature in words, as the screens name it: "fast_scan" is "Fast Scan".
QString recordTypeName(const QString &type);

// "2.1 GB freed", with " · 300 MB in the Recycle Bin" when the bin holds some.
QString freedAndInBin(qint64 freed, qint64 inBin);

// A record id: milliseconds since 1970 UTC, "_", and a stable hash of the item name.
QString makeRecordId(const QString &itemName);

QString toQString(const Json &value);
std::string toStd(const QString &text);

} // namespace quenra
