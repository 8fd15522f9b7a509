/*
 * Checks how the program reads its command line: help, version, wrong options and verbs with their
 * hints, NUL-separated paths, and the completion scripts. Most tests are tables, where a slot
 * ending in _data fills rows with arguments and expected results and the slot it is named after
 * runs the program for each row. They all go through runCli, which keeps the user's data out and
 * evens out line ends. kVerbs feeds the rows made for each verb, and one test compares it with the
 * program's own list, so a verb added to the program fails there until it has an entry.
 */
#include "cli_run.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra::test;

namespace {

// Gives workDir to the child as its working folder; tests that pass relative names need it.
CliRun runCli(const QStringList &args, const QString &workDir = {}) {
    // Nothing here may read or write the user's data file.
    static QTemporaryDir data;
    // The folder is static, so it is made at the first call and shared by the later ones: what one
    // run stores there, the next can find.
    CliRun run = runQuenraCli(args, {{"APPDATA", data.path()}}, workDir);
    // Windows ends lines with CR LF; the texts compared here are the same either way.
    run.out.replace("\r\n", "\n");
    run.err.replace("\r\n", "\n");
    return run;
}

// Every verb, with one option of its own that takes a value and a valid value for it (empty
// when it has none), and whether it takes a ROOT.
struct VerbCase {
    const char *verb;
    // Empty, not null, when there is none: the rows test it with isEmpty and skip those that need
    // a value.
    const char *valueOption;
    // Has to be valid, so that in the row that repeats the option the repetition is the one thing
    // wrong.
    const char *value;
    // Decides whether a word after "--" is an error: a verb with a ROOT would take it as the
    // folder.
    bool root;
};
// Keep the entries sorted by verb. The test of the list sorts what the program prints but not this
// table, so an entry out of place fails it.
const VerbCase kVerbs[] = {
    {"artefacts", "", "", true},      {"clean", "--kind", "node", false}, {"completions", "", "", false},
    {"dupes", "--min-kb", "1", true},
    {"emulators", "", "", false},     {"fast-scan", "", "", false},       {"git", "", "", true},
    {"history", "", "", false},       {"hotspots", "", "", true},         {"laravel", "", "", true},
    {"large", "--min-mb", "0", true}, {"monitor", "--samples", "1", false}, {"ntfs", "", "", false},
    {"projects", "", "", true},       {"startup", "", "", false},         {"system", "", "", false},
    {"vdisks", "", "", false},
};

// The end of most errors about a known verb. It includes the line feed, which makes usage()
// compare the whole text and not just its start.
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
        // Takes a word after exactly two blanks at the start of a line, so lines indented deeper
        // are passed over. A dash may come first, so an option listed with the same indent would
        // be counted as a verb.
        const QRegularExpression line(QStringLiteral("^  ([a-z-]+) "), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromUtf8(run.out)); it.hasNext();)
            listed << it.next().captured(1);
        QStringList covered;
        for (const VerbCase &c : kVerbs)
            covered << QString::fromLatin1(c.verb);
        listed.sort();
        // Whole lists are compared, so a verb missing on either side or listed twice fails.
        QCOMPARE(listed, covered);
    }

    // Builds a block of rows for each verb, then the rows for calls without a valid one. An err
    // that ends in a line feed is the full text; without one it is just the start. For a call that
    // fails, an empty err leaves the wording open.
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
            // Help wins over a wrong call: the extra word would be an error for a verb that takes
            // no argument.
            QTest::addRow("%s, help after an argument", c.verb) << QStringList{verb, "x", "--help"} << 0 << usage << "";
            QTest::addRow("%s unknown option", c.verb)
                << QStringList{verb, "--bogus"} << 2 << ""
                << "quenra-cli: unknown option --bogus for " + verb + helpPointer(verb);
            // The message names the option without the value joined to it.
            QTest::addRow("%s unknown option with a value", c.verb)
                << QStringList{verb, "--bogus=3"} << 2 << ""
                << "quenra-cli: unknown option --bogus for " + verb + helpPointer(verb);
            QTest::addRow("%s unknown short option", c.verb)
                << QStringList{verb, "-q"} << 2 << ""
                << "quenra-cli: unknown option -q for " + verb + helpPointer(verb);
            // Two letters swapped are near enough for a hint, which comes before the pointer to
            // the help.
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
            // The rows below need an option with a value, so verbs without one end here.
            if (option.isEmpty())
                continue;
            // Both spellings count as the same option, as in "large --min-mb 0 --min-mb=0".
            QTest::addRow("%s repeated, both forms", c.verb)
                << QStringList{verb, option, c.value, option + "=" + c.value} << 2 << ""
                << "quenra-cli: repeated option " + option + helpPointer(verb);
            // No line feed at the end, so the text may go on after these words.
            QTest::addRow("%s value missing", c.verb)
                << QStringList{verb, option} << 2 << ""
                << QStringLiteral("quenra-cli: %1 needs a value").arg(option);
            // Drops the option's last letter: --min-mb becomes "--min-m=0", and the hint must name
            // --min-mb although a value is attached.
            QTest::addRow("%s misspelt option with a value", c.verb)
                << QStringList{verb, option.left(option.size() - 1) + "=" + c.value} << 2 << ""
                << "quenra-cli: unknown option " + option.left(option.size() - 1) + " for " + verb +
                       "; did you mean " + option + "?" + helpPointer(verb);
        }
        // VERB in capitals tells the general help from that of a single verb.
        const QString general = QStringLiteral("usage: quenra-cli VERB");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << general << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << general << "";
        QTest::newRow("help") << QStringList{"help"} << 0 << general << "";
        // A call with no words is an error, so standard output stays empty; what goes to standard
        // error is not pinned down.
        QTest::newRow("nothing at all") << QStringList{} << 2 << "" << QString();
        QTest::newRow("verb cut short") << QStringList{"hotspot", "/"} << 2 << ""
                                        << "quenra-cli: unknown verb hotspot; did you mean hotspots?; see quenra-cli --help\n";
        QTest::newRow("letters swapped") << QStringList{"clena"} << 2 << ""
                                         << "quenra-cli: unknown verb clena; did you mean clean?; see quenra-cli --help\n";
        // No hint when no verb is close, since a far-fetched one would mislead.
        QTest::newRow("nothing near") << QStringList{"zzzzzz"} << 2 << ""
                                      << "quenra-cli: unknown verb zzzzzz; see quenra-cli --help\n";
        // After help, a wrong verb gets the same error as when it is called.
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
        // Success must leave standard error empty. A failure must start with the program's name,
        // except for the call without arguments, and then match err in full or by its start.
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
        // Sections that begin with a line feed must start a line. The first one found missing is
        // printed together with the whole help text.
        for (const char *section : {"options:\n", "  --json", "\njson: ", "\nexit status: ", "\nexamples:\n  quenra-cli "})
            QVERIFY2(text.contains(QLatin1String(section)), qPrintable(section + ("\n" + text)));
        // Both ways to ask for help must give the same bytes.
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
        // Checks the shape alone: three numbers and, if there is one, a word in brackets.
        // "quenra-cli 1.2.3" passes, "quenra-cli 1.2" does not.
        QVERIFY2(QRegularExpression("^quenra-cli \\d+\\.\\d+\\.\\d+( \\([\\w-]+\\))?\r?\n$").match(run.out).hasMatch(),
                 run.out.constData());
        QCOMPARE(run.err, QByteArray());
    }

    // -0 prints each path once, ended by NUL, so that names with blanks or line breaks reach
    // xargs -0 whole.
    void nulSeparatedPaths_data() {
        QTest::addColumn<QStringList>("args");
        // A negative number marks a call that must be refused; otherwise the expected paths are
        // built from the files made.
        QTest::addColumn<int>("paths");
        // The limit is 0 because the files are just 3000 bytes long.
        QTest::newRow("large") << QStringList{"large", "--min-mb", "0", "-0"} << 4;
        QTest::newRow("dupes") << QStringList{"dupes", "--min-kb=1", "-0"} << 4;
        // Two output formats at once are a usage error.
        QTest::newRow("with --json") << QStringList{"large", "-0", "--json"} << -1;
    }
    void nulSeparatedPaths() {
        QFETCH(QStringList, args);
        QFETCH(int, paths);
        QTemporaryDir dir;
        QStringList names{"plain.bin", "with blank.bin", "sub/other.bin"};
#ifndef _WIN32
        // A reader that splits at line ends would take this name for two. Windows allows no line
        // feed in a name, so another sign takes its place there.
        names << "line\nbreak.bin";
#else
        names << "semi;colon.bin";
#endif
        QStringList expected;
        for (const QString &name : names) {
            // The contents are all alike, so that dupes reports the four files too.
            writeFile(dir.path() + "/tree/" + name, QByteArray(3000, 'x'));
            expected << QDir::toNativeSeparators(dir.path() + "/tree/" + name);
        }
        // Puts the folder right after the verb: "large DIR/tree --min-mb 0 -0".
        const CliRun run = runCli(QStringList{args.first(), dir.path() + "/tree"} + args.mid(1));
        if (paths < 0) {
            QCOMPARE(run.status, 2);
            return;
        }
        QCOMPARE(run.status, 0);
        // The last path must be ended as well. The step below cuts one byte off, which would
        // otherwise be a letter of that path.
        QVERIFY2(run.out.endsWith('\0'), run.out.constData());
        QStringList got;
        for (const QByteArray &path : run.out.chopped(1).split('\0'))
            got << QFile::decodeName(path);
        // The order of the paths is not part of the promise, so both lists are sorted.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
#ifndef _WIN32
        // What xargs -0 hands on is each whole name: every file is found by it.
        QProcess xargs;
        xargs.start("sh", {"-c", "xargs -0 wc -c | tail -n 1"});
        xargs.write(run.out);
        // xargs reads until its input ends and would wait without this.
        xargs.closeWriteChannel();
        QVERIFY(xargs.waitForFinished(30000));
        // Four files of 3000 bytes. A name cut in two would not be found, and the total would be
        // lower.
        QCOMPARE(xargs.readAllStandardOutput().trimmed(), QByteArray("12000 total"));
#endif
    }

    // Every script names every verb the program lists; an unknown shell is a usage error.
    void completionScripts_data() {
        QTest::addColumn<QString>("shell");
        for (const char *shell : {"bash", "zsh", "fish", "powershell"})
            QTest::newRow(shell) << shell;
    }
    void completionScripts() {
        QFETCH(QString, shell);
        const CliRun run = runCli({"completions", shell});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        const CliRun help = runCli({"--help"});
        const QRegularExpression line(QStringLiteral("^  ([a-z-]+) "), QRegularExpression::MultilineOption);
        int verbs = 0;
        for (auto it = line.globalMatch(QString::fromUtf8(help.out)); it.hasNext(); ++verbs) {
            const QString verb = it.next().captured(1);
            QVERIFY2(run.out.contains(verb.toUtf8()), qPrintable(verb));
        }
        // Guards the loop above: if the pattern matched nothing, it would pass without checking a
        // verb.
        QVERIFY(verbs > 10);
        // The ids clean takes, of a catalogue row and of a system target.
        QVERIFY(run.out.contains("gradle-cache"));
        QVERIFY(run.out.contains("pub-cache-hosted"));
        const CliRun unknown = runCli({"completions", "tcsh"});
        QCOMPARE(unknown.status, 2);
        QVERIFY2(unknown.err.startsWith("quenra-cli: expected one shell: bash, zsh, fish, powershell"), unknown.err);
    }

    // The script loaded in the shell itself offers what is typed next.
    void completionInShell_data() {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("typed");
        // Must be sorted, as only the shell's answer is sorted before the two are compared. An @
        // stands for the test's folder.
        QTest::addColumn<QStringList>("offered");
        for (const char *shell : {"bash", "fish"}) {
            // Each row ends in an unfinished word, and the offer must hold every completion of it
            // and nothing else.
            QTest::addRow("%s verb", shell) << shell << "hots" << QStringList{"hotspots"};
            QTest::addRow("%s fast-scan id", shell) << shell << "clean fast-scan gradle-"
                                                    << QStringList{"gradle-cache", "gradle-wrapper"};
            QTest::addRow("%s system id", shell) << shell << "clean system pub-cache-"
                                                 << QStringList{"pub-cache-git", "pub-cache-hosted"};
            QTest::addRow("%s clean kind", shell) << shell << "clean la" << QStringList{"laravel"};
            QTest::addRow("%s option", shell) << shell << "large --min" << QStringList{"--min-mb"};
            QTest::addRow("%s options of dupes", shell)
                << shell << "dupes --" << QStringList{"--empty", "--help", "--json", "--min-kb"};
            // The folder sub and the file sum.bin both begin with su, but large takes a folder, so
            // the file must not be offered.
            QTest::addRow("%s folders only", shell) << shell << "large @/su" << QStringList{"@/sub"};
            QTest::addRow("%s shell", shell) << shell << "completions f" << QStringList{"fish"};
        }
    }
    void completionInShell() {
#ifdef _WIN32
        QSKIP("bash and fish are POSIX shells");
#endif
        QFETCH(QString, shell);
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        if (QStandardPaths::findExecutable(shell).isEmpty())
            QSKIP(qPrintable(shell + " is not installed"));
        QTemporaryDir dir;
        writeFile(dir.path() + "/sub/a.bin", "a");
        writeFile(dir.path() + "/sum.bin", "b");
        typed.replace(u'@', dir.path());
        offered.replaceInStrings(QStringLiteral("@"), dir.path());
        const CliRun script = runCli({"completions", shell});
        QCOMPARE(script.status, 0);
        // Saved as a file because both shells load it with source.
        writeFile(dir.path() + "/script", script.out);
        QProcess p;
        // bash has no command that completes a given line, so this sets the variables bash fills
        // before it calls a completion function. For "clean la" there are three words with the
        // program's name, and COMP_CWORD is 2, the index of the last.
        if (shell == u"bash") {
            const QStringList words = ("quenra-cli " + typed).split(u' ');
            QString array;
            for (const QString &w : words)
                array += u'\'' + w + "' ";
            p.start("bash", {"-c", QStringLiteral("source '%1/script'; COMP_WORDS=(%2); COMP_CWORD=%3; _quenra_cli; "
                                                  "printf '%s\\n' \"${COMPREPLY[@]}\"")
                                       .arg(dir.path(), array)
                                       .arg(words.size() - 1)});
        } else {
            // fish completes a given line by itself with complete -C. Without --no-config the
            // user's own settings could change the answer.
            p.start("fish", {"--no-config", "-c",
                             QStringLiteral("source '%1/script'; complete -C 'quenra-cli %2'").arg(dir.path(), typed)});
        }
        QVERIFY(p.waitForFinished(30000));
        // Loading the script and completing must raise no complaint from the shell.
        QCOMPARE(p.readAllStandardError(), QByteArray());
        QStringList got;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            QString word = line.section(u'\t', 0, 0); // fish adds a description
            // A folder may come with a slash at its end; the rows name it without one.
            if (word.endsWith(u'/'))
                word.chop(1);
            got << word;
        }
        got.sort();
        QCOMPARE(got, offered);
    }

    // "--opt=value" reads as "--opt value"; after "--" a folder whose name starts with a dash
    // is the ROOT.
    void formsOfTheSameCall_data() {
        QTest::addColumn<QStringList>("spaced");
        QTest::addColumn<QStringList>("joined");
        // The order of the words differs too, so the place of ROOT among the options must not
        // matter.
        QTest::newRow("large") << QStringList{"large", "tree", "--min-mb", "0", "--json"}
                               << QStringList{"large", "--min-mb=0", "--json", "--", "tree"};
        QTest::newRow("dupes") << QStringList{"dupes", "tree", "--min-kb", "1", "--json"}
                               << QStringList{"dupes", "--json", "--min-kb=1", "tree"};
        // "./-tree" cannot be mistaken for an option, so it shows what "-tree" after "--" has to
        // mean.
        QTest::newRow("hotspots, dash name") << QStringList{"hotspots", "--json", "./-tree"}
                                             << QStringList{"hotspots", "--json", "--", "-tree"};
    }
    void formsOfTheSameCall() {
        QFETCH(QStringList, spaced);
        QFETCH(QStringList, joined);
        QTemporaryDir dir;
        for (const QString &tree : {QStringLiteral("tree"), QStringLiteral("-tree")}) {
            // Two equal files of 2048 bytes in each tree, above the 1 KB limit in the dupes row,
            // so every verb here has something to print.
            writeFile(dir.path() + u'/' + tree + "/a.bin", QByteArray(2048, 'a'));
            writeFile(dir.path() + u'/' + tree + "/sub/b.bin", QByteArray(2048, 'a'));
        }
        // Both calls run inside the folder, because the rows name the trees by relative paths.
        const CliRun first = runCli(spaced, dir.path());
        const CliRun second = runCli(joined, dir.path());
        QCOMPARE(first.status, 0);
        QCOMPARE(second.status, 0);
        // Without this, two empty results would count as equal.
        QVERIFY2(first.out.contains("a.bin"), first.out.constData());
        QCOMPARE(second.out, first.out);
    }
};

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
