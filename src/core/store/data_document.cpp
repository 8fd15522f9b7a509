/*
 * Checks data file text into a JSON document, changes that document in place and turns it back
 * into text. Loading parses, repairs the known members and drops unreadable records, so that later
 * steps find arrays and objects where they expect them. Changes still fetch members through a
 * helper that creates or resets them, and each size goes through readSize before it is added up.
 * No state is held here; the caller owns the document.
 */
#include "store/data_document.h"

#include "store/json_parse.h"

#include <algorithm>
#include <limits>

namespace quenra {

namespace {

constexpr qint64 kMaxSize = std::numeric_limits<qint64>::max();

// Whether an element of "cleanHistory" can be read as a record.
bool usableRecord(const Json &record) {
    if (!record.is_object())
        return false;
    // A record without a size is kept and counts as 0; one whose size is present but unreadable,
    // such as -5, is dropped.
    const Json *size = presentMember(record, "spaceFreed");
    return !size || readSize(*size).has_value();
}

// The member under key, replaced by empty when it has another type; true when it was replaced.
bool ensureType(Json &document, const char *key, Json::value_t type) {
    // A missing member is no damage and stays missing; member() makes it when a change first needs
    // it.
    const auto it = document.find(key);
    if (it == document.end() || it->type() == type)
        return false;
    *it = type == Json::value_t::array ? Json::array() : Json::object();
    return true;
}

// For a new key, operator[] inserts null, whose type never matches, so the same test both creates
// a missing member and resets a wrongly typed one.
Json &member(Json &document, const char *key, Json::value_t type) {
    Json &value = document[key];
    if (value.type() != type)
        value = type == Json::value_t::array ? Json::array() : Json::object();
    return value;
}

} // namespace

std::optional<qint64> readSize(const Json &value) {
    // Asked first because is_number_integer is also true for unsigned values: 2^63 read as int64_t
    // would turn negative, while here it is compared unsigned and refused.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n <= std::uint64_t(kMaxSize) ? std::optional<qint64>(qint64(n)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n >= 0 ? std::optional<qint64>(n) : std::nullopt;
    }
    if (value.is_number_float()) {
        // Another writer may have stored a whole number as a float; 2^63 itself is out of range.
        const double d = value.get<double>();
        // The range is tested before the cast, as casting a double outside qint64 is undefined;
        // NaN fails the first comparison. 1536.0 gives 1536, while 1.5 differs from its cast 1 and
        // is refused.
        return d >= 0 && d < 9223372036854775808.0 && d == double(qint64(d))
                   ? std::optional<qint64>(qint64(d))
                   : std::nullopt;
    }
    return std::nullopt;
}

// Compares against the room left, so the test itself cannot overflow while b is not negative. With
// a one below the maximum and b = 3, the result is the maximum.
qint64 saturatingAdd(qint64 a, qint64 b) {
    return a > kMaxSize - b ? kMaxSize : a + b;
}

Json defaultDocument() {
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

// The replace handler writes U+FFFD for bytes that are not UTF-8; with the default handler dump
// would throw and nothing would be written.
QByteArray serialiseDocument(const Json &document) {
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

LoadedDocument loadDocument(QByteArrayView text) {
    LoadedDocument out;
    JsonParse parsed = parseJson(text);
    bool mended = false;
    if (!parsed.ok()) {
        // A byte that is not UTF-8 (another editor's encoding, a flipped bit) costs only the
        // text it stands in: read as U+FFFD, every record around it stays. The file itself is
        // still copied aside as damaged.
        const QByteArray repaired = QString::fromUtf8(text).toUtf8();
        // When the repair changed nothing, the fault is in the JSON itself and a second parse
        // would fail the same way.
        if (repaired != text) {
            JsonParse again = parseJson(repaired);
            if (again.ok()) {
                parsed = std::move(again);
                mended = true;
            }
        }
    }
    if (!parsed.ok() || !parsed.value.is_object()) {
        out.document = defaultDocument();
        out.damaged = true;
        out.error = parsed.ok() ? QStringLiteral("the top level is not an object") : parsed.error;
        return out;
    }
    Json &doc = parsed.value;
    bool damaged = ensureType(doc, "cleanHistory", Json::value_t::array) || mended;
    // The call stands left of || so that it runs even when damage is already known; the other way
    // round, short-circuiting would skip the repair.
    damaged = ensureType(doc, "projectCache", Json::value_t::array) || damaged;
    damaged = ensureType(doc, "communityPaths", Json::value_t::array) || damaged;
    damaged = ensureType(doc, "settings", Json::value_t::object) || damaged;
    const auto history = doc.find("cleanHistory");
    if (history != doc.end()) {
        const auto before = history->size();
        history->erase(
            std::remove_if(history->begin(), history->end(), [](const Json &r) { return !usableRecord(r); }),
            history->end());
        damaged = damaged || history->size() != before;
    }
    const auto settings = doc.find("settings");
    if (settings != doc.end()) {
        // An unreadable total restarts at 0 and is not summed again from the history.
        const auto total = settings->find("totalLifetimeCleaned");
        if (total != settings->end() && !readSize(*total)) {
            *total = 0;
            damaged = true;
        }
    }
    out.document = std::move(doc);
    out.damaged = damaged;
    return out;
}

void applyChange(Json &document, const DocumentChange &change) {
    switch (change.kind) {
    case DocumentChange::Kind::AddRecord: {
        Json &history = member(document, "cleanHistory", Json::value_t::array);
        const Json *id = presentMember(change.value, "id");
        const bool known = id && std::any_of(history.begin(), history.end(), [id](const Json &r) {
                               const Json *other = r.is_object() ? presentMember(r, "id") : nullptr;
                               return other && *other == *id;
                           });
        if (known)
            return;
        history.push_back(change.value);
        // A missing total appears here as null, which readSize refuses, so it counts as 0. A total
        // of 1000 and a record of 250 give 1250.
        Json &total = member(document, "settings", Json::value_t::object)["totalLifetimeCleaned"];
        const Json *size = presentMember(change.value, "spaceFreed");
        total = saturatingAdd(readSize(total).value_or(0), size ? readSize(*size).value_or(0) : 0);
        return;
    }
    case DocumentChange::Kind::CacheProject: {
        Json &cache = member(document, "projectCache", Json::value_t::array);
        const Json *path = presentMember(change.value, "path");
        // The first entry with the same path is replaced whole and keeps its place in the list.
        const auto it = std::find_if(cache.begin(), cache.end(), [path](const Json &e) {
            const Json *p = e.is_object() ? presentMember(e, "path") : nullptr;
            return path && p && p->is_string() && *p == *path;
        });
        if (it == cache.end())
            cache.push_back(change.value);
        else
            *it = change.value;
        return;
    }
    case DocumentChange::Kind::SetCommunityPaths:
        document["communityPaths"] = change.value;
        return;
    case DocumentChange::Kind::SetSetting:
        member(document, "settings", Json::value_t::object)[change.key] = change.value;
        return;
    case DocumentChange::Kind::MarkRestored:
        // The loop goes on after a match, so each record with this id is marked. The is_string
        // test guards get_ref, which throws on another type.
        for (Json &record : member(document, "cleanHistory", Json::value_t::array)) {
            const Json *id = record.is_object() ? presentMember(record, "id") : nullptr;
            // Emptied from the bin: nothing is left to put back.
            if (!id || !id->is_string() || id->get_ref<const std::string &>() != change.key ||
                presentMember(record, "restored") || presentMember(record, "binEmptied"))
                continue;
            // Set before spaceFreed is looked up: ordered_json keeps members in a vector, so
            // adding one can move the others and leave an earlier pointer dangling. id is not used
            // after this.
            record["restored"] = change.value;
            // What came back out of the bin was not freed after all (once, however often it is
            // marked).
            const Json *size = presentMember(record, "spaceFreed");
            Json &total = member(document, "settings", Json::value_t::object)["totalLifetimeCleaned"];
            total = std::max<qint64>(0, readSize(total).value_or(0) - (size ? readSize(*size).value_or(0) : 0));
        }
        return;
    case DocumentChange::Kind::MarkBinEmptied:
        for (Json &record : member(document, "cleanHistory", Json::value_t::array)) {
            const Json *id = record.is_object() ? presentMember(record, "id") : nullptr;
            if (!id || !id->is_string() || id->get_ref<const std::string &>() != change.key ||
                presentMember(record, "restored") || presentMember(record, "binEmptied"))
                continue;
            // What the bin held on the items' own volume is freed now (once).
            const CleanRecord before = CleanRecord::fromJson(record);
            // The copy has to be taken before this date is set, because heldInBin gives 0 once
            // binEmptied is valid. With bytesInBin 300 and spaceFreed 100, the total rises by 200.
            record["binEmptied"] = change.value;
            Json &total = member(document, "settings", Json::value_t::object)["totalLifetimeCleaned"];
            total = saturatingAdd(readSize(total).value_or(0), before.heldInBin());
        }
        return;
    }
}

} // namespace quenra
