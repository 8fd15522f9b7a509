#include "fake_tool.h"
#include "flutter_fixture.h"
#include "git_laravel_fixtures.h"
#include "test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Names on POSIX are bytes. The CLI prints a name that is not UTF-8 so that a script can give it
// back: each byte that is not UTF-8 written "\udcXX" (as Python's surrogateescape decodes it),
// control characters escaped, and arguments read byte for byte.

namespace {

struct CliRun {
    int status;
    QByteArray out;
    QByteArray err;
};

// A name's bytes as the text printf %b turns back into them: the shell hands them to the CLI
// unchanged, which QProcess's own argument list (text) could not.
QString octal(const QByteArray &bytes) {
    QString out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && b != '\\' && b != '\'')
            out += QChar(b);
        else
            out += QStringLiteral("\\0%1").arg(uint(b), 3, 8, QChar(u'0'));
    }
    return out;
}

// Runs the CLI through sh, the arguments given as bytes. ($(...) drops trailing newlines: the
// dot printed after each keeps them and is taken off.)
CliRun runCli(const QList<QByteArray> &args) {
    static QTemporaryDir data;
    QString script = QStringLiteral("set --; ");
    for (const QByteArray &arg : args)
        script += QStringLiteral("a=\"$(printf '%b.' '%1')\"; set -- \"$@\" \"${a%.}\"; ").arg(octal(arg));
    script += QStringLiteral("exec \"$QUENRA_CLI\" \"$@\"");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("APPDATA", data.path());
    p.setProcessEnvironment(env);
    p.start("sh", {"-c", script});
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Makes a file of size bytes (sparse) at path, given as bytes.
void makeFile(const QByteArray &path, qint64 size, char fill = 0) {
    QProcess p;
    const QString name = octal(path);
    const QString script =
        fill == 0 ? QStringLiteral("f=\"$(printf '%b.' '%1')\"; f=\"${f%.}\"; mkdir -p \"$(dirname \"$f\")\" && truncate -s %2 \"$f\"")
                        .arg(name)
                        .arg(size)
                  : QStringLiteral("f=\"$(printf '%b.' '%1')\"; f=\"${f%.}\"; mkdir -p \"$(dirname \"$f\")\" && head -c %2 /dev/zero | tr '\\\\0' '%3' > \"$f\"")
                        .arg(name)
                        .arg(size)
                        .arg(QChar(fill));
    p.start("sh", {"-c", script});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

bool exists(const QByteArray &path) {
    QProcess p;
    p.start("sh", {"-c", QStringLiteral("f=\"$(printf '%b.' '%1')\"; test -e \"${f%.}\"").arg(octal(path))});
    p.waitForFinished(30000);
    return p.exitCode() == 0;
}

// The strings of a JSON document as the bytes they name: "\udcXX" is the byte XX, the other
// escapes as JSON has them, everything else UTF-8 as written.
QList<QByteArray> jsonStrings(const QByteArray &json) {
    QList<QByteArray> strings;
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] != '"')
            continue;
        QByteArray s;
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\') {
                s += json[i];
                continue;
            }
            const char e = json[++i];
            if (e == 'n')
                s += '\n';
            else if (e == 't')
                s += '\t';
            else if (e == 'u') {
                const uint unit = json.mid(i + 1, 4).toUInt(nullptr, 16);
                i += 4;
                if (unit >= 0xdc80 && unit <= 0xdcff)
                    s += char(unit - 0xdc00);
                else
                    s += QString(QChar(char16_t(unit))).toUtf8();
            } else {
                s += e;
            }
        }
        strings << s;
    }
    return strings;
}

// One project of the kind a clean verb takes, in folder: what the clean deletes and what stays.
struct KindProject {
    QString gone;
    QString kept;
};
KindProject makeKindProject(const QString &kind, const QString &folder) {
    using namespace quenra::test;
    if (kind == u"projects") {
        writeFile(folder + "/app/pubspec.yaml", kFlutterPubspec);
        writeFile(folder + "/app/build/app.dill", 30000);
        writeFile(folder + "/app/lib/main.dart", 99);
        return {"app/build", "app/lib/main.dart"};
    }
    if (kind == u"laravel") {
        writeLaravelProject(folder + "/shop", kLaravelComposer);
        writeFile(folder + "/shop/vendor/autoload.php", 4000);
        writeFile(folder + "/shop/app/Models/User.php", 2000);
        return {"shop/vendor/autoload.php", "shop/app/Models/User.php"};
    }
    writeFile(folder + "/web/package.json", QByteArray(R"({"name": "web"})"));
    writeFile(folder + "/web/node_modules/a/index.js", 30000);
    writeFile(folder + "/web/src/index.js", 99);
    return {"web/node_modules", "web/src/index.js"};
}

// A temporary folder that also goes when it holds names Qt cannot spell.
struct RawDir {
    QTemporaryDir dir;
    QByteArray path() const { return QFile::encodeName(dir.path()); }
    ~RawDir() { QProcess::execute("rm", {"-rf", dir.path()}); }
};

} // namespace

class TestCliNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#ifdef _WIN32
        QSKIP("names on Windows are UTF-16 and print whole");
#endif
        QVERIFY2(!qEnvironmentVariable("QUENRA_CLI").isEmpty(), "run through ctest");
    }

    // What a verb prints in JSON for a file or folder whose name is not UTF-8 names it: the
    // path exists, and given back as ROOT (its folder) the verb finds it again.
    void printedNameGivenBack_data() {
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<QByteArray>("leaf"); // the end of the path looked for in the output
        QTest::newRow("large") << QList<QByteArray>{"large", "--min-mb", "1", "--json"} << QByteArray("big\xfe\n.bin");
        QTest::newRow("dupes") << QList<QByteArray>{"dupes", "--json"} << QByteArray("copy\xe9\x80.txt");
        QTest::newRow("hotspots") << QList<QByteArray>{"hotspots", "--json"} << QByteArray("bad\xff" "dir");
    }
    void printedNameGivenBack() {
        QFETCH(QList<QByteArray>, options);
        QFETCH(QByteArray, leaf);
        RawDir dir;
        const QByteArray root = dir.path() + "/tree";
        const QByteArray folder = root + "/bad\xff" "dir";
        makeFile(folder + "/big\xfe\n.bin", 2 * 1024 * 1024);
        makeFile(folder + "/copy\xe9\x80.txt", 20000, 'c');
        makeFile(root + "/copy.txt", 20000, 'c');
        makeFile(root + "/\xc3\xa9t\xc3\xa9.bin", 3 * 1024 * 1024); // valid UTF-8 stays as it is

        const CliRun first = runCli(QList<QByteArray>{options.first(), root} + options.mid(1));
        QCOMPARE(first.status, 0);
        QVERIFY2(first.out.contains("bad\\udcffdir"), first.out.constData());
        QVERIFY2(!first.out.contains("\xef\xbf\xbd"), "no name is replaced");
        QList<QByteArray> found;
        for (const QByteArray &s : jsonStrings(first.out))
            if (s.endsWith(leaf) && s.startsWith(root))
                found << s;
        QCOMPARE(found.size(), 1);
        QVERIFY2(exists(found.first()), found.first().constData());

        // Given back byte for byte: the folder it lies in, as ROOT of the same verb.
        const QByteArray parent = found.first().left(found.first().lastIndexOf('/'));
        const CliRun second = runCli(QList<QByteArray>{options.first(), parent} + options.mid(1));
        QCOMPARE(second.status, 0);
        if (options.first() != "dupes") // a group needs both copies, one of them outside
            QVERIFY2(jsonStrings(second.out).contains(found.first()), second.out.constData());
    }

    // Text output escapes what a terminal would act on and the bytes that are not UTF-8: each
    // file is one line, and what is printed is UTF-8.
    void textEscapesNames() {
        RawDir dir;
        const QByteArray root = dir.path();
        makeFile(root + "/bad\xff/line\nbreak\x1b[31m.bin", 2 * 1024 * 1024);
        makeFile(root + "/plain.bin", 2 * 1024 * 1024);
        const CliRun run = runCli({"large", root, "--min-mb", "1"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count('\n'), 2);
        QVERIFY2(run.out.contains("/bad\\udcff/line\\nbreak\\x1b[31m.bin"), run.out.constData());
        QVERIFY(QUtf8StringView(run.out).isValidUtf8());
        QVERIFY(!run.out.contains('\x1b'));
    }

    // -0 hands xargs the bytes themselves.
    void nulSeparatedBytes() {
        RawDir dir;
        const QByteArray root = dir.path();
        const QByteArray name = root + "/bad\xff\n name.bin";
        makeFile(name, 2 * 1024 * 1024);
        const CliRun run = runCli({"large", root, "--min-mb", "1", "-0"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, name + '\0');
        QProcess xargs;
        xargs.start("sh", {"-c", "xargs -0 stat -c %s"});
        xargs.write(run.out);
        xargs.closeWriteChannel();
        QVERIFY(xargs.waitForFinished(30000));
        QCOMPARE(xargs.readAllStandardOutput().trimmed(), QByteArray("2097152"));
    }

    // A clean below a ROOT whose name is not UTF-8 runs in the companion program: the ROOT reaches
    // it byte for byte, the project there is cleaned, and the folders the name would become if
    // a byte were lost on the way (U+FFFD, "?") are left whole. History keeps the path as the
    // JSON prints it.
    void cleanBelowRawRoot_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("projects") << QStringLiteral("projects");
        QTest::newRow("laravel") << QStringLiteral("laravel");
        QTest::newRow("artefacts") << QStringLiteral("artefacts");
    }
    void cleanBelowRawRoot() {
        QFETCH(QString, kind);
        RawDir dir;
        const QString base = dir.dir.path();
        const QByteArray root = dir.path() + "/root\xff";
        const QStringList lookalikes{base + "/root\ufffd", base + "/root?"};
        const KindProject project = makeKindProject(kind, base + "/made");
        QCOMPARE(std::rename(QFile::encodeName(base + "/made").constData(), root.constData()), 0);
        for (const QString &other : lookalikes)
            makeKindProject(kind, other);
        // flutter clean, run in the project's folder, which it names by its bytes.
        const QString bin = base + "/bin";
        quenra::test::makeDir(bin);
        quenra::test::writeFakeTool(bin, "flutter",
                                    "printf '%s' \"$PWD\" > '" + QFile::encodeName(base) + "/cwd'\nrm -rf build\n", "");
        const quenra::test::PathPrefix path(bin);

        const CliRun run = runCli({"clean", kind.toUtf8(), root, "--yes", "--no-skip-active", "--json"});
        QVERIFY2(run.status == 0, (run.err + run.out).constData());
        QVERIFY2(!exists(root + '/' + project.gone.toUtf8()), run.out.constData());
        QVERIFY(exists(root + '/' + project.kept.toUtf8()));
        if (kind == u"projects")
            QCOMPARE(quenra::test::readAll(base + "/cwd"), root + "/app");
        for (const QString &other : lookalikes) {
            QVERIFY2(QFileInfo::exists(other + '/' + project.gone), qPrintable(other));
            QVERIFY(QFileInfo::exists(other + '/' + project.kept));
        }
        QVERIFY2(!run.out.contains("\xef\xbf\xbd"), "no name is replaced");
        QVERIFY2(run.out.contains("root\\udcff/"), run.out.constData());
        bool freedNamed = false;
        for (const QByteArray &s : jsonStrings(run.out))
            freedNamed = freedNamed || s.startsWith(root + '/');
        QVERIFY2(freedNamed, run.out.constData());

        // The record names the path as the clean printed it: "\udcff" for the byte.
        const CliRun records = runCli({"history", "--records", "--json"});
        QCOMPARE(records.status, 0);
        QVERIFY(!records.out.contains("\xef\xbf\xbd"));
        const QByteArray printed = QFile::encodeName(base) + "/root\\udcff/";
        bool recorded = false;
        for (const QByteArray &s : jsonStrings(records.out))
            recorded = recorded || s.startsWith(printed);
        QVERIFY2(recorded, records.out.constData());
    }

    // A repository below a folder whose name is not UTF-8 is still seen: the build output git
    // tracks there is listed as tracked and kept, the one it does not track goes.
    void trackedKeptBelowRawRoot() {
        RawDir dir;
        const QString made = dir.dir.path() + "/made";
        makeKindProject("artefacts", made);
        quenra::test::writeFile(made + "/rs/Cargo.toml", QByteArray("[package]\nname = \"rs\"\n"));
        quenra::test::writeFile(made + "/rs/target/debug/out.bin", 30000);
        QCOMPARE(quenra::test::git(made, {"init", "-q"}), 0);
        QCOMPARE(quenra::test::git(made, {"add", "-f", "web/node_modules/a/index.js"}), 0);
        QCOMPARE(quenra::test::git(made, {"commit", "-qm", "x"}), 0);
        const QByteArray root = dir.path() + "/root\xff";
        QCOMPARE(std::rename(QFile::encodeName(made).constData(), root.constData()), 0);

        const CliRun run = runCli({"clean", "artefacts", root, "--yes", "--no-skip-active", "--json"});
        QVERIFY2(run.status == 0, (run.err + run.out).constData());
        QVERIFY2(exists(root + "/web/node_modules/a/index.js"), run.out.constData());
        QVERIFY2(!exists(root + "/rs/target"), run.out.constData());
    }

    // A ROOT that is not there is named as typed, escaped.
    void missingRootNamed() {
        QTemporaryDir dir;
        const QByteArray missing = QFile::encodeName(dir.path()) + "/gone\xff";
        const CliRun run = runCli({"hotspots", missing});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, "quenra-cli: Folder not found: " + QFile::encodeName(dir.path()) + "/gone\\udcff\n");
    }
};

QTEST_GUILESS_MAIN(TestCliNames)
#include "tst_cli_names.moc"
