#include "cli_verb.h"

#include "fs/path_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace quenra::cli {

QList<VerbInfo> &verbs() {
    static QList<VerbInfo> list;
    return list;
}

void printLine(const QString &line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void printJson(const Json &json) {
    const std::string document = json.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fwrite(document.data(), 1, document.size(), stdout);
    std::fputc('\n', stdout);
}

namespace {
bool stderrIsTerminal() {
    return isatty(fileno(stderr)) != 0;
}
bool g_progressShown = false;
} // namespace

void progress(const QString &text) {
    if (!stderrIsTerminal())
        return;
    QString line = text.left(100);
    std::fprintf(stderr, "\r\x1b[2K%s", line.toLocal8Bit().constData());
    std::fflush(stderr);
    g_progressShown = true;
}

void endProgress() {
    if (g_progressShown) {
        std::fprintf(stderr, "\r\x1b[2K");
        std::fflush(stderr);
        g_progressShown = false;
    }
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
    if (root.path.isEmpty() || !QFileInfo(root.path).isDir())
        throw CliError{2, QStringLiteral("not an existing folder: %1").arg(args.first())};
    return root.path;
}

} // namespace quenra::cli

using namespace quenra::cli;

static void usage(FILE *out) {
    std::fprintf(out, "usage: quenra-cli VERB [ARGS] [--json]\n\nverbs:\n");
    for (const VerbInfo &v : verbs())
        std::fprintf(out, "  %-10s %s\n", qPrintable(v.name), qPrintable(v.usage));
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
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
            std::fprintf(stderr, "quenra-cli: %s\n", qPrintable(e.message));
            return e.status;
        } catch (const std::exception &e) {
            endProgress();
            std::fprintf(stderr, "quenra-cli: %s\n", e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "quenra-cli: unknown verb: %s\n", qPrintable(verb));
    return 2;
}
