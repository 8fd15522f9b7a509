#include "cli_verb.h"
#include "console_setup.h"

#include "fs/format_bytes.h"
#include "fs/qt_path.h"
#include "fs/root_check.h"
#include "fs/walker.h"

#include "fs/path_text.h"
#include "quenra_build_commit.h"
#include "quenra_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    QString text = countOf(qint64(count), "folder") + QStringLiteral(" could not be read");
    if (!first.isEmpty())
        text += QStringLiteral(": ") + first.join(QStringLiteral(", ")) +
                (qsizetype(count) > first.size() ? QStringLiteral(", …") : QString());
    note(text);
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

QString requireRoot(const QStringList &args) {
    if (args.size() != 1)
        throw CliError{2, QStringLiteral("expected one ROOT folder")};
    const fs::TypedRoot root = fs::typedRoot(args.first(), true);
    if (root.path.isEmpty())
        throw CliError{2, root.error.isEmpty() ? QStringLiteral("expected one ROOT folder") : root.error};
    const QString problem = fs::rootProblem(root.path);
    if (!problem.isEmpty())
        throw CliError{2, problem};
    // A folder that is there but cannot be listed is a failure, not an empty result.
    const fs::WalkResult listed =
        fs::walk(fs::toNative(root.path), {}, [](const fs::WalkEntry &) { return fs::WalkAction::Stop; });
    if (listed.listingErrors > 0)
        throw CliError{1, QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(root.path))};
    return root.path;
}

} // namespace quenra::cli

using namespace quenra::cli;

static void usage(FILE *out) {
    std::fprintf(out, "usage: quenra-cli VERB [ARGS] [--json]\n       quenra-cli --version\n\nverbs:\n");
    for (const VerbInfo &v : verbs())
        std::fprintf(out, "  %-10s %s\n", qPrintable(v.name), qPrintable(v.usage));
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const ConsoleSetup console;
    g_console = &console;
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version") || args.first() == QLatin1String("-V")) {
        // The commit tells apart two builds of one version; a build outside git has none.
        const char *commit = QUENRA_BUILD_COMMIT;
        printLine(*commit ? QStringLiteral("quenra-cli " QUENRA_VERSION " (%1)").arg(QLatin1String(commit))
                          : QStringLiteral("quenra-cli " QUENRA_VERSION));
        return 0;
    }
    const QString verb = args.takeFirst();
    Invocation inv;
    inv.json = args.removeAll(QStringLiteral("--json")) > 0;
    inv.args = args;
    for (const VerbInfo &v : verbs()) {
        if (v.name != verb)
            continue;
        try {
            const int status = v.run(inv);
            endProgress();
            std::fflush(stdout);
            return status;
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
    writeError(QStringLiteral("quenra-cli: unknown verb: %1\n").arg(verb));
    return 2;
}
