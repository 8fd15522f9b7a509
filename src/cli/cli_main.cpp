#include "arg_parser.h"
#include "cli_verb.h"
#include "fs/unreadable_note.h"
#include "console_setup.h"

#include "fs/format_bytes.h"
#include "fs/qt_path.h"
#include "fs/root_check.h"
#include "fs/walker.h"

#include "fs/path_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <iostream>

namespace quenra::cli {

QList<VerbInfo> &verbs() {
    static QList<VerbInfo> list;
    return list;
}

void printLine(const QString &line) {
    // One line, whatever the names in it hold: a newline or a terminal escape in a folder name
    // must not add a line of its own to a plan the user approves.
    const QByteArray bytes = (fs::printable(line) + u'\n').toUtf8();
    ConsoleSetup::write(stdout, {bytes.constData(), size_t(bytes.size())});
}

void printPath0(const QString &path) {
    const QByteArray bytes = QFile::encodeName(QDir::toNativeSeparators(path)) + '\0';
    ConsoleSetup::write(stdout, {bytes.constData(), size_t(bytes.size())});
}

void printJson(const Json &json) {
    ConsoleSetup::write(stdout, json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n');
}

namespace {
const ConsoleSetup *g_console = nullptr;
bool g_progressShown = false;
qsizetype g_progressWidth = 0; // characters of the progress line last drawn

void writeError(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    ConsoleSetup::write(stderr, {bytes.constData(), size_t(bytes.size())});
    std::fflush(stderr);
}
} // namespace

void printNote(const QString &line) {
    endProgress();
    writeError(line + u'\n');
}

void progress(const QString &text) {
    if (!g_console || !g_console->stderrIsTerminal())
        return;
    const QString line = fs::printable(text).left(100);
    if (g_console->stderrTakesEscapes())
        writeError(QStringLiteral("\r\x1b[2K") + line);
    else // a console without escapes: blanks cover the rest of a longer line drawn before
        writeError(u'\r' + line.leftJustified(g_progressWidth));
    g_progressWidth = line.size();
    g_progressShown = true;
}

void note(const QString &text) {
    endProgress();
    writeError(QStringLiteral("quenra-cli: ") + text + u'\n');
}

void unreadableNote(std::uint64_t count, const QStringList &first) {
    if (count == 0)
        return;
    note(fs::unreadableText(count, first));
}

void endProgress() {
    if (!g_progressShown)
        return;
    if (g_console->stderrTakesEscapes())
        writeError(QStringLiteral("\r\x1b[2K"));
    else
        writeError(u'\r' + QString(g_progressWidth, u' ') + u'\r');
    g_progressShown = false;
    g_progressWidth = 0;
}

QString takeOption(QStringList &args, const QString &name) {
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return {};
    if (i + 1 >= args.size())
        throw CliError{2, name + QStringLiteral(" needs a value")};
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

QString catalogueId(const QString &name) {
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString id = name.toLower();
    id.replace(others, QStringLiteral("-"));
    while (id.startsWith(u'-'))
        id.remove(0, 1);
    while (id.endsWith(u'-'))
        id.chop(1);
    return id;
}

QString systemTargetId(const QString &id) {
    return QString(id).replace(u'_', u'-');
}

QString requireRoot(const QStringList &args) {
    if (args.size() != 1)
        throw CliError{2, QStringLiteral("expected one ROOT folder")};
    const fs::TypedRoot root = fs::typedRoot(args.first(), true);
    if (root.path.isEmpty())
        throw CliError{2, root.error.isEmpty() ? QStringLiteral("expected one ROOT folder") : root.error};
    const QString problem = fs::rootProblem(root.path);
    if (!problem.isEmpty())
        throw CliError{2, problem, false};
    // A folder that is there but cannot be listed is a failure, not an empty result.
    const fs::WalkResult listed =
        fs::walk(fs::toNative(root.path), {}, [](const fs::WalkEntry &) { return fs::WalkAction::Stop; });
    if (listed.listingErrors > 0)
        throw CliError{1, QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(root.path))};
    return root.path;
}

} // namespace quenra::cli

using namespace quenra::cli;

namespace {

void writeOut(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    ConsoleSetup::write(stdout, {bytes.constData(), size_t(bytes.size())});
    std::fflush(stdout);
}

QList<const VerbSpec *> allSpecs() {
    QList<const VerbSpec *> specs;
    for (const VerbInfo &v : verbs())
        specs << &v.spec;
    return specs;
}

const VerbInfo *findVerb(const QString &name) {
    for (const VerbInfo &v : verbs())
        if (v.spec.name == name)
            return &v;
    return nullptr;
}

QStringList verbNames() {
    QStringList names;
    for (const VerbInfo &v : verbs())
        names << v.spec.name;
    return names;
}

// A verb that is not there, with the nearest one that is.
[[noreturn]] void unknownVerb(const QString &verb) {
    QString text = QStringLiteral("unknown verb %1").arg(verb);
    const QString near = nearestName(verb, verbNames());
    if (!near.isEmpty())
        text += QStringLiteral("; did you mean %1?").arg(near);
    throw CliError{2, text + QStringLiteral("; see quenra-cli --help"), false};
}

int run(QStringList args) {
    if (args.isEmpty()) {
        writeError(generalHelp(allSpecs()));
        return 2;
    }
    const QString first = args.first();
    if (first == u"--help" || first == u"-h") {
        writeOut(generalHelp(allSpecs()));
        return 0;
    }
    if (first == u"--version" || first == u"-V") {
        writeOut(versionText() + u'\n');
        return 0;
    }
    if (first == u"help") {
        if (args.size() == 1) {
            writeOut(generalHelp(allSpecs()));
            return 0;
        }
        const VerbInfo *verb = findVerb(args.at(1));
        if (!verb)
            unknownVerb(args.at(1));
        writeOut(verbHelp(verb->spec));
        return 0;
    }
    if (first.startsWith(u'-'))
        throw CliError{2, QStringLiteral("unknown option %1; see quenra-cli --help").arg(first), false};
    const VerbInfo *verb = findVerb(first);
    if (!verb)
        unknownVerb(first);
    args.removeFirst();
    const ParsedArgs parsed = parseArgs(verb->spec, args);
    if (parsed.help) {
        writeOut(verbHelp(verb->spec));
        return 0;
    }
    Invocation inv;
    inv.json = parsed.json;
    inv.args = canonicalArgs(parsed);
    inv.options = parsed.options;
    inv.positional = parsed.positional;
    try {
        const int status = verb->run(inv);
        endProgress();
        std::fflush(stdout);
        return status;
    } catch (CliError &e) {
        if (e.status == 2 && e.pointToHelp)
            e.message += QStringLiteral("; see quenra-cli %1 --help").arg(verb->spec.name);
        e.pointToHelp = false;
        throw;
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const ConsoleSetup console;
    g_console = &console;
    try {
        return run(QCoreApplication::arguments().mid(1));
    } catch (const CliError &e) {
        endProgress();
        writeError(QStringLiteral("quenra-cli: %1\n").arg(quenra::fs::printable(e.message, true)));
        return e.status;
    } catch (const std::exception &e) {
        endProgress();
        std::fprintf(stderr, "quenra-cli: %s\n", e.what());
        return 1;
    }
}
