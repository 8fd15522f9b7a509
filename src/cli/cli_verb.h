#pragma once

// Verbs register themselves here, one file each, so adding a verb touches no shared table.

#include "largefiles/large_file_item.h"
#include "storage/storage_item.h"
#include "store/clean_record.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace quenra::cli {

struct Invocation {
    QStringList args; // arguments after the verb, with --json removed
    bool json = false;
};

// Thrown by a verb for a usage error (exit 2) or any other failure (exit 1).
struct CliError {
    int status;
    QString message;
};

using VerbFn = std::function<int(const Invocation &)>;

struct VerbInfo {
    QString name;
    QString usage;
    VerbFn run;
};

QList<VerbInfo> &verbs();

struct VerbRegistration {
    VerbRegistration(const QString &name, const QString &usage, VerbFn fn) {
        verbs().push_back({name, usage, std::move(fn)});
    }
};

// Standard output helpers: exactly one JSON document with --json, otherwise table lines.
void printLine(const QString &line);
// Two-space indent; text that is not UTF-8 (a file name, say) is replaced, never fatal.
void printJson(const Json &document);
// A note on standard error (what could not be asked, what the user must know before answering).
void printNote(const QString &line);
// Progress on standard error, only when it is a terminal.
void progress(const QString &text);
void endProgress();
// A line on standard error: "quenra-cli: " + text (the progress line cleared first).
void note(const QString &text);
// "3 folders could not be read: a, b, c, …" on standard error; nothing for none.
void unreadableNote(std::uint64_t count, const QStringList &first = {});

// Runs a search that hands over each find and reports where it walks, with progress showing
// both; returns the finds in the order they came. noun names them in the plural ("repos").
template <class Item, class Search> QList<Item> collectFound(const QString &noun, Search &&search) {
    QList<Item> found;
    search(
        [&found, &noun](Item item) {
            progress(QStringLiteral("%1 %2 found: %3").arg(found.size() + 1).arg(noun, item.path));
            found.push_back(std::move(item));
            return true;
        },
        [&found, &noun](quint64 seen, const QString &folder) {
            progress(QStringLiteral("%1 entries, %2 %3: %4").arg(seen).arg(found.size()).arg(noun, folder));
        });
    endProgress();
    return found;
}

// One file as `large` prints it in JSON.
Json largeFileJson(const LargeFileItem &item);

// The entries as `hotspots` prints them without --json, one line each.
void printHotspotLines(const QList<StorageItem> &items);

// Reads the value of an option like "--min-mb 50"; removes both from args.
QString takeOption(QStringList &args, const QString &name);
// The single ROOT argument: must be an existing folder (usage error otherwise).
QString requireRoot(const QStringList &args);

} // namespace quenra::cli
