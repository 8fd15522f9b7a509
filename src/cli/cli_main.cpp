#include "arg_parser.h"
#include "cli_verb.h"

#include "fs/failure_lines.h"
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

#include <chrono>
#include <cstdio>
#include <iostream>

namespace quenra::cli {

QList<VerbInfo> &verbs() {
    // A static local is built on first call, so registrations that run before main() find the list
    // ready whatever the order of the source files.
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
#ifdef _WIN32
    const QByteArray bytes = QDir::toNativeSeparators(path).toUtf8() + '\0';
#else
    const fs::NativeString native = fs::toNative(path);
    const QByteArray bytes = QByteArray(native.data(), qsizetype(native.size())) + '\0';
#endif
    ConsoleSetup::write(stdout, {bytes.constData(), size_t(bytes.size())});
}

std::string jsonText(const QString &text) {
    if (!fs::holdsRawBytes(text))
        return text.toStdString();
    // UTF-8 that also writes a lone surrogate as the three bytes of its code point, for the
    // writer below to print as "\udcXX".
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (QChar::isSurrogate(c) && !pair) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += text.mid(i, pair ? 2 : 1).toStdString();
            i += pair ? 1 : 0;
        }
    }
    return out;
}

namespace {

// A JSON string. Besides the usual escapes: a surrogate's three bytes (from jsonText) become its
// "\uXXXX" escape, and a byte that starts no UTF-8 character becomes U+FFFD.
void writeJsonString(std::string &out, const std::string &text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += hex[b >> 4];
                    out += hex[b & 0xf];
                } else {
                    out += char(b);
                }
            }
            ++i;
            continue;
        }
        const size_t length = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (!whole) {
            out += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        if (b == 0xed && static_cast<unsigned char>(text[i + 1]) >= 0xa0) {
            const unsigned unit = 0xd000u | ((unsigned(text[i + 1]) & 0x3f) << 6) | (unsigned(text[i + 2]) & 0x3f);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(unit >> shift) & 0xf];
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    out += '"';
}

// As nlohmann's dump with an indent of two writes it, strings through writeJsonString.
void writeJson(std::string &out, const Json &json, int indent) {
    const std::string inner(size_t(indent + 2), ' ');
    if (json.is_object() && !json.empty()) {
        out += "{\n";
        size_t left = json.size();
        for (const auto &[key, value] : json.items()) {
            out += inner;
            writeJsonString(out, key);
            out += ": ";
            writeJson(out, value, indent + 2);
            out += --left ? ",\n" : "\n";
        }
        out += std::string(size_t(indent), ' ') + '}';
    } else if (json.is_array() && !json.empty()) {
        out += "[\n";
        size_t left = json.size();
        for (const Json &value : json) {
            out += inner;
            writeJson(out, value, indent + 2);
            out += --left ? ",\n" : "\n";
        }
        out += std::string(size_t(indent), ' ') + ']';
    } else if (json.is_string()) {
        writeJsonString(out, json.get_ref<const std::string &>());
    } else {
        out += json.dump();
    }
}

} // namespace

void printJson(const Json &json) {
    std::string out;
    writeJson(out, json, 0);
    ConsoleSetup::write(stdout, out + '\n');
}

namespace {
const ConsoleSetup *g_console = nullptr;
bool g_progressShown = false;
qsizetype g_progressWidth = 0; // characters of the progress line last drawn
std::chrono::steady_clock::time_point g_progressDrawn{};

// text cut to fit columns, the middle left out: the counts at its start and the name at its end
// are what tell the user how far it is.
QString fitted(const QString &text, qsizetype columns) {
    if (text.size() <= columns)
        return text;
    // Three dots, not an ellipsis: some consoles draw that two columns wide.
    if (columns < 4)
        return text.left(columns);
    const qsizetype head = (columns - 3) / 2;
    return text.left(head) + QStringLiteral("...") + text.right(columns - 3 - head);
}

// Erases the progress line drawn last. A window made narrower since wraps it: the rows it now
// takes above the cursor go too.
QString eraseLine() {
    const int columns = g_console->stderrColumns();
    const qsizetype rows = columns > 0 ? (g_progressWidth + columns - 1) / columns : 1;
    return rows > 1 ? QStringLiteral("\r\x1b[%1A\x1b[J").arg(rows - 1) : QStringLiteral("\r\x1b[2K");
}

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
    // A walk reports many folders a second; redrawing each would cost more than the walk.
    const auto now = std::chrono::steady_clock::now();
    if (g_progressShown && now - g_progressDrawn < std::chrono::milliseconds(100))
        return;
    g_progressDrawn = now;
    // Three columns short of the width: a line that fills the last one wraps on some terminals,
    // and so would the "^C" a terminal echoes after it; the clear would then leave a line above.
    const int columns = g_console->stderrColumns();
    const QString line = fitted(fs::printable(text), (columns > 3 ? columns : 80) - 3);
    if (g_console->stderrTakesEscapes())
        writeError(eraseLine() + line);
    else // a console without escapes: blanks cover the rest of a longer line drawn before
        writeError(u'\r' + line.leftJustified(g_progressWidth));
    g_progressWidth = line.size();
    g_progressShown = true;
}

bool stopAsked() {
    return ConsoleSetup::interrupted();
}

void note(const QString &text) {
    endProgress();
    writeError(QStringLiteral("quenra-cli: ") + text + u'\n');
}

void unreadableNote(std::uint64_t count, const QStringList &first) {
    if (count > 0)
        note(fs::unreadableFoldersLine(count, first));
}

void endProgress() {
    if (!g_progressShown)
        return;
    if (g_console->stderrTakesEscapes())
        writeError(eraseLine());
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
    // The next word is taken as it stands, even if it starts with dashes: "--min-mb 50 x" returns
    // "50" and leaves "x".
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
        // The manual page, made from the same text when the program is built.
        if (args.size() == 2 && args.at(1) == u"--man") {
            writeOut(manPage(allSpecs()));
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
    // A read-only verb stopped by Ctrl-C ends with what it found so far; a clean finishes the
    // item in hand its own way.
    const bool readOnly = verb->spec.name != cleanSpec().name;
    if (readOnly)
        ConsoleSetup::catchInterrupts(true);
    Invocation inv;
    inv.json = parsed.json;
    inv.args = canonicalArgs(parsed);
    inv.options = parsed.options;
    inv.positional = parsed.positional;
    try {
        const int status = verb->run(inv);
        endProgress();
        std::fflush(stdout);
        if (readOnly && ConsoleSetup::interrupted()) {
            note(QStringLiteral("Stopped — partial results"));
            return 130;
        }
        return status;
    } catch (CliError &e) {
        if (e.status == 2 && e.pointToHelp)
            e.message += QStringLiteral("; see quenra-cli %1 --help").arg(verb->spec.name);
        e.pointToHelp = false;
        throw;
    }
}

// The arguments after the program's name, each naming what the user typed: on POSIX byte for
// byte, bytes that are not UTF-8 included (Qt's own list would replace them).
QStringList typedCommandLine(int argc, char **argv) {
#ifdef _WIN32
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments().mid(1);
#else
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << quenra::fs::fromNative(argv[i]);
    return args;
#endif
}

QStringList commandLine(int argc, char **argv) {
    QStringList args = typedCommandLine(argc, argv);
#ifdef QUENRA_COMPANION
    // The companion is started by quenra-cli, which writes every argument in its argument form.
    for (QString &arg : args) {
        const std::optional<QString> text = quenra::fs::fromArgumentForm(arg);
        if (!text)
            throw CliError{2, QStringLiteral("argument %1 is not in the form quenra-cli hands over; "
                                             "run quenra-cli clean instead").arg(arg), false};
        arg = *text;
    }
#endif
    return args;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const ConsoleSetup console;
    g_console = &console;
    try {
        return run(commandLine(argc, argv));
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
