#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra::test;

namespace {

struct CliRun {
    int status;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList &args, const QString &workDir = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing here may read or write the user's data file.
    static QTemporaryDir data;
    env.insert("APPDATA", data.path());
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(qEnvironmentVariable("QUENRA_CLI"), args);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // Windows ends lines with CR LF; the texts compared here are the same either way.
    return {p.exitCode(), p.readAllStandardOutput().replace("\r\n", "\n"),
            p.readAllStandardError().replace("\r\n", "\n")};
}

// Every verb, with one option of its own that takes a value and a valid value for it (empty
// when it has none), and whether it takes a ROOT.
struct VerbCase {
    const char *verb;
    const char *valueOption;
    const char *value;
    bool root;
};
const VerbCase kVerbs[] = {
    {"artefacts", "", "", true},      {"clean", "--kind", "node", false}, {"dupes", "--min-kb", "1", true},
    {"emulators", "", "", false},     {"fast-scan", "", "", false},       {"git", "", "", true},
    {"history", "", "", false},       {"hotspots", "", "", true},         {"laravel", "", "", true},
    {"large", "--min-mb", "0", true}, {"monitor", "--samples", "1", false}, {"ntfs", "", "", false},
    {"projects", "", "", true},       {"startup", "", "", false},         {"system", "", "", false},
    {"vdisks", "", "", false},
};

QString helpPointer(const QString &verb) {
    return QStringLiteral("; see quenra-cli %1 --help\n").arg(verb);
}

} // namespace

class TestCliUsage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariable("QUENRA_CLI").isEmpty(), "run through ctest"); }

    // The table below covers every verb the program lists.
    void everyListedVerbIsCovered() {
        const CliRun run = runCli({"--help"});
        QCOMPARE(run.status, 0);
        QStringList listed;
        const QRegularExpression line(QStringLiteral("^  ([a-z-]+) "), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromUtf8(run.out)); it.hasNext();)
            listed << it.next().captured(1);
        QStringList covered;
        for (const VerbCase &c : kVerbs)
            covered << QString::fromLatin1(c.verb);
        listed.sort();
        QCOMPARE(listed, covered);
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // a line that starts standard output; empty: none
        QTest::addColumn<QString>("err"); // all of standard error; empty: none
        for (const VerbCase &c : kVerbs) {
            const QString verb = QString::fromLatin1(c.verb);
            const QString usage = QStringLiteral("usage: quenra-cli ") + verb;
            QTest::addRow("%s --help", c.verb) << QStringList{verb, "--help"} << 0 << usage << "";
            QTest::addRow("%s -h", c.verb) << QStringList{verb, "-h"} << 0 << usage << "";
            QTest::addRow("help %s", c.verb) << QStringList{"help", verb} << 0 << usage << "";
            QTest::addRow("%s, help after an argument", c.verb) << QStringList{verb, "x", "--help"} << 0 << usage << "";
            QTest::addRow("%s unknown option", c.verb)
                << QStringList{verb, "--bogus"} << 2 << ""
                << "quenra-cli: unknown option --bogus for " + verb + helpPointer(verb);
            QTest::addRow("%s unknown option with a value", c.verb)
                << QStringList{verb, "--bogus=3"} << 2 << ""
                << "quenra-cli: unknown option --bogus for " + verb + helpPointer(verb);
            QTest::addRow("%s unknown short option", c.verb)
                << QStringList{verb, "-q"} << 2 << ""
                << "quenra-cli: unknown option -q for " + verb + helpPointer(verb);
            QTest::addRow("%s misspelt option", c.verb)
                << QStringList{verb, "--jsno"} << 2 << ""
                << "quenra-cli: unknown option --jsno for " + verb + "; did you mean --json?" + helpPointer(verb);
            QTest::addRow("%s repeated option", c.verb)
                << QStringList{verb, "--json", "--json"} << 2 << ""
                << "quenra-cli: repeated option --json" + helpPointer(verb);
            QTest::addRow("%s value to a flag", c.verb)
                << QStringList{verb, "--json=yes"} << 2 << ""
                << "quenra-cli: --json takes no value" + helpPointer(verb);
            // After "--" an option's name is an argument like any other.
            if (!c.root && verb != u"clean")
                QTest::addRow("%s, -- ends the options", c.verb)
                    << QStringList{verb, "--", "--json"} << 2 << "" << QString();
            const QString option = QString::fromLatin1(c.valueOption);
            if (option.isEmpty())
                continue;
            QTest::addRow("%s repeated, both forms", c.verb)
                << QStringList{verb, option, c.value, option + "=" + c.value} << 2 << ""
                << "quenra-cli: repeated option " + option + helpPointer(verb);
            QTest::addRow("%s value missing", c.verb)
                << QStringList{verb, option} << 2 << ""
                << QStringLiteral("quenra-cli: %1 needs a value").arg(option);
            QTest::addRow("%s misspelt option with a value", c.verb)
                << QStringList{verb, option.left(option.size() - 1) + "=" + c.value} << 2 << ""
                << "quenra-cli: unknown option " + option.left(option.size() - 1) + " for " + verb +
                       "; did you mean " + option + "?" + helpPointer(verb);
        }
        const QString general = QStringLiteral("usage: quenra-cli VERB");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << general << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << general << "";
        QTest::newRow("help") << QStringList{"help"} << 0 << general << "";
        QTest::newRow("nothing at all") << QStringList{} << 2 << "" << QString();
        QTest::newRow("verb cut short") << QStringList{"hotspot", "/"} << 2 << ""
                                        << "quenra-cli: unknown verb hotspot; did you mean hotspots?; see quenra-cli --help\n";
        QTest::newRow("letters swapped") << QStringList{"clena"} << 2 << ""
                                         << "quenra-cli: unknown verb clena; did you mean clean?; see quenra-cli --help\n";
        QTest::newRow("nothing near") << QStringList{"zzzzzz"} << 2 << ""
                                      << "quenra-cli: unknown verb zzzzzz; see quenra-cli --help\n";
        QTest::newRow("help of an unknown verb") << QStringList{"help", "dupe"} << 2 << ""
                                                 << "quenra-cli: unknown verb dupe; did you mean dupes?; see quenra-cli --help\n";
        QTest::newRow("unknown option before a verb") << QStringList{"--bogus"} << 2 << ""
                                                      << "quenra-cli: unknown option --bogus; see quenra-cli --help\n";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const CliRun run = runCli(args);
        QCOMPARE(run.status, status);
        if (out.isEmpty())
            QCOMPARE(run.out, QByteArray());
        else
            QVERIFY2(run.out.startsWith(out.toUtf8()), run.out.left(200).constData());
        if (status == 0) {
            QCOMPARE(run.err, QByteArray());
        } else {
            QVERIFY2(run.err.startsWith("quenra-cli: ") || args.isEmpty(), run.err.constData());
            if (!err.isEmpty())
                QVERIFY2(err.endsWith(u'\n') ? run.err == err.toUtf8() : run.err.startsWith(err.toUtf8()),
                         run.err.constData());
        }
    }

    // A verb's help holds what a user needs to call it.
    void helpHasEverySection_data() {
        QTest::addColumn<QString>("verb");
        for (const VerbCase &c : kVerbs)
            QTest::newRow(c.verb) << QString::fromLatin1(c.verb);
    }
    void helpHasEverySection() {
        QFETCH(QString, verb);
        const CliRun run = runCli({verb, "--help"});
        QCOMPARE(run.status, 0);
        const QString text = QString::fromUtf8(run.out);
        for (const char *section : {"options:\n", "  --json", "\njson: ", "\nexit status: ", "\nexamples:\n  quenra-cli "})
            QVERIFY2(text.contains(QLatin1String(section)), qPrintable(section + ("\n" + text)));
        QCOMPARE(runCli({"help", verb}).out, run.out);
    }

    void version_data() {
        QTest::addColumn<QString>("flag");
        QTest::newRow("long") << "--version";
        QTest::newRow("short") << "-V";
    }
    void version() {
        QFETCH(QString, flag);
        const CliRun run = runCli({flag});
        QCOMPARE(run.status, 0);
        QVERIFY2(QRegularExpression("^quenra-cli \\d+\\.\\d+\\.\\d+( \\([\\w-]+\\))?\r?\n$").match(run.out).hasMatch(),
                 run.out.constData());
        QCOMPARE(run.err, QByteArray());
    }

    // -0 prints each path once, ended by NUL, so that names with blanks or line breaks reach
    // xargs -0 whole.
    void nulSeparatedPaths_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("paths");
        QTest::newRow("large") << QStringList{"large", "--min-mb", "0", "-0"} << 4;
        QTest::newRow("dupes") << QStringList{"dupes", "--min-kb=1", "-0"} << 4;
        QTest::newRow("with --json") << QStringList{"large", "-0", "--json"} << -1;
    }
    void nulSeparatedPaths() {
        QFETCH(QStringList, args);
        QFETCH(int, paths);
        QTemporaryDir dir;
        QStringList names{"plain.bin", "with blank.bin", "sub/other.bin"};
#ifndef _WIN32
        names << "line\nbreak.bin";
#else
        names << "semi;colon.bin";
#endif
        QStringList expected;
        for (const QString &name : names) {
            writeFile(dir.path() + "/tree/" + name, QByteArray(3000, 'x'));
            expected << QDir::toNativeSeparators(dir.path() + "/tree/" + name);
        }
        const CliRun run = runCli(QStringList{args.first(), dir.path() + "/tree"} + args.mid(1));
        if (paths < 0) {
            QCOMPARE(run.status, 2);
            return;
        }
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.endsWith('\0'), run.out.constData());
        QStringList got;
        for (const QByteArray &path : run.out.chopped(1).split('\0'))
            got << QFile::decodeName(path);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
#ifndef _WIN32
        // What xargs -0 hands on is each whole name: every file is found by it.
        QProcess xargs;
        xargs.start("sh", {"-c", "xargs -0 wc -c | tail -n 1"});
        xargs.write(run.out);
        xargs.closeWriteChannel();
        QVERIFY(xargs.waitForFinished(30000));
        QCOMPARE(xargs.readAllStandardOutput().trimmed(), QByteArray("12000 total"));
#endif
    }

    // "--opt=value" reads as "--opt value"; after "--" a folder whose name starts with a dash
    // is the ROOT.
    void formsOfTheSameCall_data() {
        QTest::addColumn<QStringList>("spaced");
        QTest::addColumn<QStringList>("joined");
        QTest::newRow("large") << QStringList{"large", "tree", "--min-mb", "0", "--json"}
                               << QStringList{"large", "--min-mb=0", "--json", "--", "tree"};
        QTest::newRow("dupes") << QStringList{"dupes", "tree", "--min-kb", "1", "--json"}
                               << QStringList{"dupes", "--json", "--min-kb=1", "tree"};
        QTest::newRow("hotspots, dash name") << QStringList{"hotspots", "--json", "./-tree"}
                                             << QStringList{"hotspots", "--json", "--", "-tree"};
    }
    void formsOfTheSameCall() {
        QFETCH(QStringList, spaced);
        QFETCH(QStringList, joined);
        QTemporaryDir dir;
        for (const QString &tree : {QStringLiteral("tree"), QStringLiteral("-tree")}) {
            writeFile(dir.path() + u'/' + tree + "/a.bin", QByteArray(2048, 'a'));
            writeFile(dir.path() + u'/' + tree + "/sub/b.bin", QByteArray(2048, 'a'));
        }
        const CliRun first = runCli(spaced, dir.path());
        const CliRun second = runCli(joined, dir.path());
        QCOMPARE(first.status, 0);
        QCOMPARE(second.status, 0);
        QVERIFY2(first.out.contains("a.bin"), first.out.constData());
        QCOMPARE(second.out, first.out);
    }
};

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
