/*
 * Turns the words after a verb into ParsedArgs, and writes the help, manual page and version text
 * of the command line. parseArgs sorts the words into positionals, flags and values, looking names
 * up among the verb's own options first and the common ones after; a bad line ends in a CliError
 * with status 2, with a near name suggested when there is one. canonicalArgs turns a parsed result
 * back into words. The help writers walk the same option lists that parseArgs reads, so an option
 * added to a spec is both accepted and documented.
 */
#include "arg_parser.h"

#include "cli_verb.h"
#include "quenra_build_commit.h"
#include "quenra_version.h"

#include <algorithm>

namespace quenra::cli {

// Built on the first call and kept until the program ends, so the pointers findOption hands out
// into this list stay valid. Both entries leave the value empty, which is why parseArgs refuses
// --json=1.
const QList<OptionSpec> &commonOptions() {
    static const QList<OptionSpec> options{
        {QStringLiteral("--json"), {}, QStringLiteral("print one JSON document instead of a table"), {}},
        {QStringLiteral("--help"), {}, QStringLiteral("print this help"), {}},
    };
    return options;
}

namespace {

// Shared by verbHelp, generalHelp and manPage; it has to agree with the statuses thrown in
// CliError and returned by CleanSession::report.
const char kExitStatus[] = "0 success, 1 failure, 2 usage error or missing folder, 130 interrupted";

// The result points into spec or the common list, so it must not outlive spec. A verb's own option
// wins over a common one of the same name; null means the name is unknown.
const OptionSpec *findOption(const VerbSpec &spec, const QString &name) {
    for (const QList<OptionSpec> *list : {&spec.options, &commonOptions()})
        for (const OptionSpec &o : *list)
            if (o.name == name)
                return &o;
    return nullptr;
}

// Edits between two names, a swap of neighbours counting as one ("clena" is one from "clean").
int editDistance(const QString &a, const QString &b) {
    // d[i][j] is the cost of turning the first i letters of a into the first j of b. The extra row
    // and column stand for an empty prefix, so empty names need no case of their own.
    QList<QList<int>> d(a.size() + 1, QList<int>(b.size() + 1));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of dropping a letter of a, adding one of b, or replacing one, which is
            // free when the two match.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // For "clena" and "clean" at i = j = 5 the last two letters are crossed, so the cost
            // is d[3][3] + 1 = 1; replacing both letters would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// parseArgs relies on this not returning: after its unknown-option branch it uses the option
// pointer without another check.
[[noreturn]] void usageError(const VerbSpec &spec, const QString &what, const QString &suggestion = {}) {
    QString text = what;
    if (!suggestion.isEmpty())
        text += QStringLiteral("; did you mean %1?").arg(suggestion);
    throw CliError{2, text + QStringLiteral("; see quenra-cli %1 --help").arg(spec.name), false};
}

// A lone dash is too short and stays positional. "--" does count as an option here, because
// parseArgs has to see it to end the options.
bool looksLikeOption(const QString &arg) {
    if (arg.size() < 2 || !arg.startsWith(u'-'))
        return false;
    // A negative number is a value, not an option.
    bool number = false;
    // Only the part after the dash is tried as a number, so -5 and -1.5 are values and -x is an
    // option. -0 is singled out as an option although 0 is a number.
    arg.mid(1).toDouble(&number);
    return !number || arg == u"-0";
}

} // namespace

QString nearestName(const QString &typed, const QStringList &known) {
    // A one-letter option is near every other one: no guess.
    if (typed.size() <= 2)
        return {};
    QString best;
    int bestDistance = 0;
    for (const QString &name : known) {
        const int d = editDistance(typed.toLower(), name.toLower());
        // Strictly less, so among equally near names the first in known is kept.
        if (best.isEmpty() || d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    // Near enough: a slip of a letter or two, or a name cut short.
    const bool prefix = !best.isEmpty() && typed.size() >= 3 && best.startsWith(typed, Qt::CaseInsensitive);
    // The limit is one edit up to five characters, dashes included, then a third of the length.
    // "--jsn" is one edit from "--json" and passes; "--js" is two edits away, over its limit of 1,
    // but passes as the beginning of the name.
    if (best.isEmpty() || (bestDistance > std::max<qsizetype>(1, typed.size() / 3) && !prefix))
        return {};
    return best;
}

ParsedArgs parseArgs(const VerbSpec &spec, const QStringList &args) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Once "--" has been seen, a word that begins with a dash is positional too.
        if (optionsEnded || !looksLikeOption(arg)) {
            parsed.positional << arg;
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        if (arg == u"-h") {
            parsed.help = true;
            continue;
        }
        // Split at the first equals sign only: --root=a=b gives the name --root and the value a=b.
        // A word with a single dash is looked up whole.
        const qsizetype eq = arg.startsWith(QLatin1String("--")) ? arg.indexOf(u'=') : -1;
        const QString name = eq < 0 ? arg : arg.left(eq);
        const OptionSpec *option = findOption(spec, name);
        if (!option) {
            QStringList known;
            for (const QList<OptionSpec> *list : {&spec.options, &commonOptions()})
                for (const OptionSpec &o : *list)
                    known << o.name;
            usageError(spec, QStringLiteral("unknown option %1 for %2").arg(name, spec.name),
                       nearestName(name, known));
        }
        // --json is kept as a flag and not in the options map, so its repetition needs its own
        // test. Repeating --help is accepted.
        if (parsed.options.contains(name) || (name == u"--json" && parsed.json))
            usageError(spec, QStringLiteral("repeated option %1").arg(name));
        QString value;
        if (option->value.isEmpty()) {
            if (eq >= 0)
                usageError(spec, QStringLiteral("%1 takes no value").arg(name));
        } else if (eq >= 0) {
            // "--opt=" counts as given, with an empty value.
            value = arg.mid(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so an option that needs a value takes
            // a following --json as that value. Advancing i keeps the loop from reading the word
            // twice.
            value = args.at(++i);
        } else {
            usageError(spec, QStringLiteral("%1 needs a value (%2)").arg(name, option->value));
        }
        // Help is only noted here and parsing goes on, so a usage error later in the line still
        // throws.
        if (name == u"--help") {
            parsed.help = true;
            continue;
        }
        if (name == u"--json") {
            parsed.json = true;
            continue;
        }
        parsed.options.insert(name, value);
        // The map sorts by name, so the order typed is kept apart. withValue tells an option given
        // an empty value from one that stands alone.
        parsed.optionOrder << name;
        if (!option->value.isEmpty())
            parsed.withValue << name;
    }
    return parsed;
}

// "--root=/a x --safe-only" comes back as x, --root, /a, --safe-only. --json and --help are left
// out, since parseArgs does not add them to optionOrder.
QStringList canonicalArgs(const ParsedArgs &parsed) {
    QStringList out = parsed.positional;
    for (const QString &name : parsed.optionOrder) {
        out << name;
        // An empty value is still written as an empty word; without it the following word would be
        // read as the value.
        if (parsed.withValue.contains(name))
            out << parsed.options.value(name);
    }
    return out;
}

QString verbHelp(const VerbSpec &spec) {
    QString text = QStringLiteral("usage: quenra-cli %1").arg(spec.name);
    if (!spec.arguments.isEmpty())
        text += u' ' + spec.arguments;
    text += QStringLiteral(" [OPTIONS] [--json]\n\n%1\n").arg(spec.summary);
    if (!spec.arguments.isEmpty())
        text += QStringLiteral("\narguments:\n  %1\n").arg(spec.arguments);
    text += QStringLiteral("\noptions:\n");
    for (const QList<OptionSpec> *list : {&spec.options, &commonOptions()}) {
        for (const OptionSpec &o : *list) {
            QString left = o.value.isEmpty() ? o.name : o.name + u' ' + o.value;
            // Padding does not cut: a left side longer than 22 characters pushes its help text to
            // the right. Both texts go in with one arg call, so a %1 inside either stays as
            // written.
            QString line = QStringLiteral("  %1  %2").arg(left.leftJustified(22), o.help);
            if (!o.defaultValue.isEmpty())
                line += QStringLiteral(" (default: %1)").arg(o.defaultValue);
            text += line + u'\n';
        }
    }
    text += QStringLiteral("\njson: %1\n").arg(spec.json);
    text += QStringLiteral("\nexit status: %1\n").arg(QLatin1String(kExitStatus));
    if (!spec.examples.isEmpty()) {
        text += QStringLiteral("\nexamples:\n");
        for (const QString &e : spec.examples)
            text += QStringLiteral("  %1\n").arg(e);
    }
    return text;
}

QString generalHelp(const QList<const VerbSpec *> &specs) {
    QString text = QStringLiteral("usage: quenra-cli VERB [ARGS] [OPTIONS] [--json]\n"
                                  "       quenra-cli --help | --version | help VERB | VERB --help\n\nverbs:\n");
    // The pointers are followed directly, so none may be null.
    for (const VerbSpec *spec : specs)
        text += QStringLiteral("  %1  %2\n").arg(spec->name.leftJustified(10), spec->summary);
    text += QStringLiteral("\nexit status: %1\n"
                           "see quenra-cli VERB --help for a verb's arguments, options and JSON\n")
                .arg(QLatin1String(kExitStatus));
    return text;
}

namespace {

// Text as roff shows it literally: backslashes and dashes escaped, no line taken for a request.
QString roff(const QString &text) {
    QString out = text;
    // Backslashes go first. The other way round, the backslash put before a dash would itself be
    // escaped, and "-" would end as "\e-" instead of "\-".
    out.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    // The text ".nf" becomes "\&.nf"; roff prints nothing for the added mark, but the dot no
    // longer starts the line.
    if (out.startsWith(u'.') || out.startsWith(u'\''))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

} // namespace

QString manPage(const QList<const VerbSpec *> &specs) {
    // The fixed text carries its roff escapes by hand; what comes from a spec passes through
    // roff() below.
    QString text = QStringLiteral(".TH QUENRA\\-CLI 1 \"\" \"quenra\\-cli " QUENRA_VERSION "\" \"User Commands\"\n"
                                  ".SH NAME\nquenra\\-cli \\- find and clean what fills a developer's disk\n"
                                  ".SH SYNOPSIS\n.B quenra\\-cli\n\\fIVERB\\fR [\\fIARGS\\fR] [\\fIOPTIONS\\fR] [\\fB\\-\\-json\\fR]\n.br\n"
                                  ".B quenra\\-cli\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR | \\fBhelp\\fR \\fIVERB\\fR | \\fIVERB\\fR \\fB\\-\\-help\\fR\n"
                                  ".SH DESCRIPTION\n"
                                  "Prints what the Quenra app would show, as a table or, with \\fB\\-\\-json\\fR, as one JSON "
                                  "document on standard output; progress and notes go to standard error. It deletes "
                                  "nothing unless a \\fBclean\\fR verb says so. Options take \\fB\\-\\-opt value\\fR or "
                                  "\\fB\\-\\-opt=value\\fR; \\fB\\-\\-\\fR ends the options.\n"
                                  ".SH VERBS\n");
    for (const VerbSpec *spec : specs) {
        text += QStringLiteral(".SS \"%1\"\n%2\n").arg(roff(spec->arguments.isEmpty() ? spec->name : spec->name + u' ' + spec->arguments), roff(spec->summary));
        for (const QList<OptionSpec> *list : {&spec->options, &commonOptions()}) {
            for (const OptionSpec &o : *list) {
                // .TP takes the next line as the tag and what follows as its indented text, so
                // name and value share one line and the newline before the help ends it.
                text += QStringLiteral(".TP\n.B %1").arg(roff(o.name));
                if (!o.value.isEmpty())
                    text += QStringLiteral(" \\fI%1\\fR").arg(roff(o.value));
                text += u'\n' + roff(o.help);
                if (!o.defaultValue.isEmpty())
                    text += QStringLiteral(" (default: %1)").arg(roff(o.defaultValue));
                text += u'\n';
            }
        }
        text += QStringLiteral(".PP\nJSON: %1\n").arg(roff(spec->json));
        if (!spec->examples.isEmpty()) {
            // .nf keeps each example on its own line; without the closing .fi the rest of the page
            // would stay unfilled too.
            text += QStringLiteral(".PP\nExamples:\n.nf\n");
            for (const QString &e : spec->examples)
                text += QStringLiteral("  %1\n").arg(roff(e));
            text += QStringLiteral(".fi\n");
        }
    }
    text += QStringLiteral(".SH EXIT STATUS\n%1\n").arg(roff(QString::fromLatin1(kExitStatus)));
    text += QStringLiteral(".SH SEE ALSO\n\\fBquenra\\-cli completions bash|zsh|fish|powershell\\fR prints a "
                           "completion script for the shell.\n");
    return text;
}

QString versionText() {
    // The commit tells apart two builds of one version; a build outside git has none.
    const char *commit = QUENRA_BUILD_COMMIT;
    // Both macros must be string literals: the version is joined to its neighbours at compile
    // time, and the commit is tested by its first character.
    return *commit ? QStringLiteral("quenra-cli " QUENRA_VERSION " (%1)").arg(QLatin1String(commit))
                   : QStringLiteral("quenra-cli " QUENRA_VERSION);
}

} // namespace quenra::cli
