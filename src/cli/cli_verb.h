#pragma once

// Verbs register themselves here, one file each, so adding a verb touches no shared table.

#include <QString>
#include <QStringList>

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
void printJson(const std::string &document);
// Progress on standard error, only when it is a terminal.
void progress(const QString &text);
void endProgress();

// Reads the value of an option like "--min-mb 50"; removes both from args.
QString takeOption(QStringList &args, const QString &name);
// The single ROOT argument: must be an existing folder (usage error otherwise).
QString requireRoot(const QStringList &args);

} // namespace quenra::cli
