#pragma once

// The one reading of a command line: options as "--opt value" or "--opt=value", each at most
// once, "--" ending them, anything unknown a usage error naming it and the nearest known name.

#include "verb_spec.h"

#include <QMap>

namespace quenra::cli {

struct ParsedArgs {
    QStringList positional;          // in the order given
    QMap<QString, QString> options;  // name -> value (empty for one that stands alone)
    QStringList optionOrder;         // names in the order given
    QStringList withValue;           // the names among them that took a value
    bool help = false;
    bool json = false;
};

// Throws CliError (status 2) for a usage error.
ParsedArgs parseArgs(const VerbSpec &spec, const QStringList &args);

// The positional arguments followed by every option in the "--opt value" form.
QStringList canonicalArgs(const ParsedArgs &parsed);

// The known name nearest to typed, when it is near enough to be what was meant; else empty.
QString nearestName(const QString &typed, const QStringList &known);

// The help of one verb: usage, arguments, options with defaults, JSON shape, exit codes, examples.
QString verbHelp(const VerbSpec &spec);
// The overview: every verb with its summary.
QString generalHelp(const QList<const VerbSpec *> &specs);
// The same help as one manual page (roff, for man): every verb's usage, options, JSON and
// examples.
QString manPage(const QList<const VerbSpec *> &specs);
// The options every verb takes besides its own (--json, --help).
const QList<OptionSpec> &commonOptions();
// "quenra-cli 0.3.0" (and the build's commit when known).
QString versionText();

} // namespace quenra::cli
