#pragma once

// Verbs register themselves here, one file each, so adding a verb touches no shared table.

#include "largefiles/large_file_item.h"
#include "storage/storage_item.h"
#include "store/clean_record.h"
#include "fs/cancellable.h"
#include "verb_spec.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace quenra::cli {

struct Invocation {
    // Arguments after the verb, checked against its spec: the positional ones in their order,
    // then each option given as "--opt value" (or "--opt" alone); --json taken out.
    QStringList args;
    QStringList positional; // the positional ones alone
    bool json = false;
    QMap<QString, QString> options; // the options given, by name
    bool has(const QString &option) const { return options.contains(option); }
};

// Thrown by a verb for a usage error (exit 2) or any other failure (exit 1).
struct CliError {
    int status;
    QString message;
    // A usage error ends with where to read more; a missing folder does not need it.
    bool pointToHelp = true;
};

using VerbFn = std::function<int(const Invocation &)>;

struct VerbInfo {
    VerbSpec spec;
    VerbFn run;
};

QList<VerbInfo> &verbs();

struct VerbRegistration {
    VerbRegistration(VerbSpec spec, VerbFn fn) { verbs().push_back({std::move(spec), std::move(fn)}); }
};

// Standard output helpers: exactly one JSON document with --json, otherwise table lines.
void printLine(const QString &line);
// One path ended by NUL, for xargs -0: the name's bytes as the file system has them.
void printPath0(const QString &path);
// Two-space indent. A string made by jsonText keeps every unit of its name: a lone surrogate
// (on POSIX a byte that is not UTF-8) is written "\\udcXX"; other text that is not UTF-8 is
// replaced, never fatal.
void printJson(const Json &document);
// A name or path for a JSON document, to be given back as it was printed (see printJson).
std::string jsonText(const QString &text);
// item.toJson() with its "name" and "path" written by jsonText.
template <class Item> Json exactJson(const Item &item) {
    Json json = item.toJson();
    json["name"] = jsonText(item.name);
    json["path"] = jsonText(item.path);
    return json;
}
// A note on standard error (what could not be asked, what the user must know before answering).
void printNote(const QString &line);
// Progress on standard error, only when it is a terminal.
void progress(const QString &text);
void endProgress();
// A line on standard error: "quenra-cli: " + text (the progress line cleared first).
void note(const QString &text);
// "3 folders could not be read: a, b, c, …" on standard error; nothing for none.
void unreadableNote(std::uint64_t count, const QStringList &first = {});

// Whether Ctrl-C (or SIGTERM) asked the verb to stop with what it has.
bool stopAsked();

// Runs a search that hands over each find and reports where it walks, with progress showing
// both; returns the finds in the order they came. noun names them in the plural ("repos").
// Ctrl-C cancels service, which runs the search.
template <class Item, class Search>
QList<Item> collectFound(const QString &noun, Cancellable &service, Search &&search) {
    QList<Item> found;
    search(
        [&found, &noun](Item item) {
            progress(QStringLiteral("%1 %2 found: %3").arg(found.size() + 1).arg(noun, item.path));
            found.push_back(std::move(item));
            return !stopAsked();
        },
        [&found, &noun, &service](quint64 seen, const QString &folder) {
            if (stopAsked())
                service.cancel();
            progress(QStringLiteral("%1 entries, %2 %3: %4").arg(seen).arg(found.size()).arg(noun, folder));
        });
    endProgress();
    return found;
}

// One file as `large` prints it in JSON.
Json largeFileJson(const LargeFileItem &item);

// The entries as `hotspots` prints them without --json, one line each.
void printHotspotLines(const QList<StorageItem> &items);
// The id a catalogue row is chosen by: its name in lower case, words joined by '-'
// ("Gradle Cache" -> "gradle-cache").
QString catalogueId(const QString &name);
// A system target's id in the same style ("gradle_cache" -> "gradle-cache"); the old form is
// still accepted where an id is read.
QString systemTargetId(const QString &id);

// Reads the value of an option like "--min-mb 50"; removes both from args.
QString takeOption(QStringList &args, const QString &name);
// The single ROOT argument: must be an existing folder (usage error otherwise).
QString requireRoot(const QStringList &args);

} // namespace quenra::cli
