#include "cli_verb.h"
#include "console_setup.h"

#include "fs/qt_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace quenra::cli {

namespace {

// The clean verbs run in quenra-clean beside this program, on the same console: its standard
// input, output and error are this one's, and its exit status is this one's.
int runClean(const Invocation &inv) {
#ifdef _WIN32
    const QString name = QStringLiteral("quenra-clean.exe");
#else
    const QString name = QStringLiteral("quenra-clean");
#endif
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    // Options first, then "--": a name that starts with a dash stays a name there too.
    QStringList args{QStringLiteral("clean")};
    args += inv.args.mid(inv.positional.size());
    if (inv.json)
        args << QStringLiteral("--json");
    args << QStringLiteral("--");
    args += inv.positional;
    // Every argument in the form the companion reads back unit for unit: a name's bytes that
    // are not UTF-8 would not survive the command line as they are.
    for (QString &arg : args)
        arg = fs::toArgumentForm(arg);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    // The companion finishes the item in hand when interrupted; this one waits for it.
    ConsoleSetup::ignoreConsoleInterrupts();
    child.start(program, args);
    if (!child.waitForStarted(-1))
        throw CliError{1, QStringLiteral("cannot start %1: %2")
                              .arg(QDir::toNativeSeparators(program), child.errorString())};
    bool passedOn = false;
    while (!child.waitForFinished(100)) {
        if (child.state() == QProcess::NotRunning)
            break;
        if (ConsoleSetup::interrupted() && !passedOn) {
            passedOn = true;
            child.terminate();
        }
    }
    ConsoleSetup::finishInterrupt();
    if (child.exitStatus() != QProcess::NormalExit)
        throw CliError{1, QStringLiteral("%1 stopped unexpectedly").arg(name)};
    return child.exitCode();
}

const VerbRegistration reg(cleanSpec(), runClean);

} // namespace
} // namespace quenra::cli
