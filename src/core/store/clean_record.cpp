#include "store/clean_record.h"

#include "store/data_document.h"
#include "store/json_parse.h"
#include "fs/format_bytes.h"
#include "fs/path_text.h"
#include "fs/qt_path.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace quenra {

std::string toStd(const QString &text) { return text.toStdString(); }

QString toQString(const Json &value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString toIsoMillis(const QDateTime &dateTime) {
    return dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

namespace {

// The local zone's offset from UTC all through a day, or nothing on a day when clocks change.
// Asking the system costs a reading of the zone's rules every time (a stat of /etc/localtime per
// call with glibc), most of the time of reading a long history, so each day is asked about once.
std::optional<int> steadyLocalOffset(QDate date) {
    thread_local QHash<qint64, std::optional<int>> byDay;
    const qint64 day = date.toJulianDay();
    if (const auto known = byDay.constFind(day); known != byDay.cend())
        return *known;
    if (byDay.size() > 100000) // only a history spanning centuries gets here
        byDay.clear();
    const int first = QDateTime(date, QTime(0, 0)).offsetFromUtc();
    const int last = QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
    return *byDay.insert(day, first == last ? std::optional<int>(first) : std::nullopt);
}

// The form the data file writes, "YYYY-MM-DDTHH:MM:SS.mmm" in local time, read by hand: the
// history holds thousands of records and Qt's general ISO reader is most of the time of reading them.
std::optional<QDateTime> fromWrittenForm(QStringView t) {
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    if (t.size() != qsizetype(sizeof(kShape) - 1))
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool digit = t[i] >= u'0' && t[i] <= u'9';
        if (kShape[i] == 'd' ? !digit : t[i] != QLatin1Char(kShape[i]))
            return std::nullopt;
    }
    const auto number = [&t](qsizetype at, qsizetype length) {
        int n = 0;
        for (qsizetype i = at; i < at + length; ++i)
            n = n * 10 + (t[i].unicode() - u'0');
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (const std::optional<int> offset = steadyLocalOffset(date))
        return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
    return QDateTime(date, time); // the system knows where a skipped or repeated hour falls
}

// A file id as the data file keeps it: "volume:index", both in decimal.
std::string idText(const fs::FileId &id) {
    return std::to_string(id.volume) + ':' + std::to_string(id.fileIndex);
}

fs::FileId idFromText(const QString &text) {
    const qsizetype colon = text.indexOf(u':');
    bool volumeOk = false, indexOk = false;
    const fs::FileId id{text.left(colon).toULongLong(&volumeOk), text.mid(colon + 1).toULongLong(&indexOk)};
    return colon > 0 && volumeOk && indexOk ? id : fs::FileId{};
}

} // namespace

QDateTime parseIsoDateTime(const QString &text) {
    if (text.isEmpty()) // most records have no "restored" date: nothing to ask Qt's reader
        return {};
    if (const std::optional<QDateTime> written = fromWrittenForm(QStringView(text).trimmed()))
        return *written;
    QString t = text.trimmed();
    // Qt reads at most milliseconds; cut longer fractions (the data file may carry microseconds).
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    t.replace(longFraction, QStringLiteral("\\1"));
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(t, Qt::ISODate);
    return parsed;
}

Json CleanRecord::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["date"] = toStd(toIsoMillis(date));
    j["itemName"] = toStd(itemName);
    j["type"] = toStd(type);
    j["spaceFreed"] = spaceFreed;
    // The data file is UTF-8, which has no room for a name's bytes that are not: such a path is
    // kept as it is printed ("\udcff"), which names them, rather than with U+FFFD, which does not.
    j["path"] = toStd(fs::holdsRawBytes(path) ? fs::printable(path) : path);
    if (!inBin.isEmpty()) {
        Json moved = Json::array();
        for (qsizetype i = 0; i < inBin.size(); ++i) {
            Json one = {{"from", toStd(inBin[i].first)}, {"to", toStd(inBin[i].second)}};
            if (i < inBinIds.size() && inBinIds[i].entry.known()) {
                one["entryId"] = idText(inBinIds[i].entry);
                one["folderId"] = idText(inBinIds[i].folder);
            }
            moved.push_back(std::move(one));
        }
        j["recycleBin"] = std::move(moved);
        j["bytesInBin"] = bytesInBin;
    }
    if (restored.isValid())
        j["restored"] = toStd(toIsoMillis(restored));
    if (binEmptied.isValid())
        j["binEmptied"] = toStd(toIsoMillis(binEmptied));
    return j;
}

qint64 CleanRecord::heldInBin() const {
    if (inBin.isEmpty() || restored.isValid() || binEmptied.isValid())
        return 0;
    return std::max<qint64>(0, bytesInBin - spaceFreed);
}

qint64 CleanRecord::freedBytes() const {
    if (restored.isValid())
        return 0;
    if (binEmptied.isValid())
        return std::max(spaceFreed, bytesInBin);
    return spaceFreed;
}

QString recordTypeName(const QString &type) {
    static const QHash<QString, QString> names{
        {QStringLiteral("flutter"), QStringLiteral("Flutter")},
        {QStringLiteral("fast_scan"), QStringLiteral("Fast Scan")},
        {QStringLiteral("system"), QStringLiteral("System Clean")},
        {QStringLiteral("large_file"), QStringLiteral("Large Files")},
        {QStringLiteral("duplicates"), QStringLiteral("Duplicates")},
        {QStringLiteral("git"), QStringLiteral("Git Repos")},
        {QStringLiteral("laravel"), QStringLiteral("Laravel")},
        {QStringLiteral("emulator"), QStringLiteral("Emulators")},
        {QStringLiteral("artefacts"), QStringLiteral("Dev Projects")},
        {QStringLiteral("vdisk"), QStringLiteral("WSL & Docker")},
    };
    if (const auto it = names.constFind(type); it != names.cend())
        return *it;
    // A type written by a newer version: its words, each begun in capitals.
    QStringList words = type.split(QRegularExpression(QStringLiteral("[_\\-\\s]+")), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.isEmpty() ? QStringLiteral("Other") : words.join(u' ');
}

QString freedAndInBin(qint64 freed, qint64 inBin) {
    QString text = formatBytes(freed) + QStringLiteral(" freed");
    if (inBin > 0)
        text += QStringLiteral(" · ") + formatBytes(inBin) + QStringLiteral(" in the Recycle Bin");
    return text;
}

QString CleanRecord::binNote() const {
    if (inBin.isEmpty())
        return {};
    if (restored.isValid())
        return QStringLiteral("restored from the Recycle Bin");
    if (binEmptied.isValid())
        return QStringLiteral("moved to the Recycle Bin; freed when Quenra emptied the bin");
    if (spaceFreed > 0 && spaceFreed >= bytesInBin)
        return QStringLiteral("moved to the Recycle Bin on another drive; the space is free now");
    return QStringLiteral("moved to the Recycle Bin; the space is freed when the bin is emptied");
}

CleanRecord CleanRecord::fromJson(const Json &json) {
    CleanRecord r;
    if (!json.is_object())
        return r;
    const auto text = [&json](const char *key) {
        const auto it = json.find(key);
        return it == json.end() ? QString() : toQString(*it);
    };
    r.id = text("id");
    r.itemName = text("itemName");
    r.type = text("type");
    r.path = text("path");
    r.date = parseIsoDateTime(text("date"));
    if (!r.date.isValid())
        r.date = QDateTime::currentDateTime();
    // A size out of range reads as 0; loading the file drops such records before they get here.
    const Json *size = presentMember(json, "spaceFreed");
    r.spaceFreed = size ? readSize(*size).value_or(0) : 0;
    if (const Json *moved = presentMember(json, "recycleBin"); moved && moved->is_array()) {
        for (const Json &entry : *moved) {
            if (entry.is_object() && entry.contains("from") && entry.contains("to")) {
                r.inBin.append({toQString(entry.at("from")), toQString(entry.at("to"))});
                const auto id = [&entry](const char *key) {
                    const auto it = entry.find(key);
                    return it == entry.end() ? fs::FileId{} : idFromText(toQString(*it));
                };
                r.inBinIds.append({id("entryId"), id("folderId")});
            }
        }
    }
    const Json *inBinBytes = presentMember(json, "bytesInBin");
    r.bytesInBin = inBinBytes ? readSize(*inBinBytes).value_or(0) : 0;
    r.restored = parseIsoDateTime(text("restored"));
    r.binEmptied = parseIsoDateTime(text("binEmptied"));
    return r;
}

Json CachedProject::toJson() const {
    Json j = Json::object();
    j["path"] = toStd(path);
    j["type"] = toStd(type);
    j["lastSeen"] = toStd(toIsoMillis(lastSeen));
    j["buildSize"] = buildSize;
    return j;
}

} // namespace quenra
