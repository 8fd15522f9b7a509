/*
 * Starts programs through the consent prompt and follows an elevated tool without any pipe to it.
 * runElevated has cmd.exe send the tool's output to a log in a temporary folder, then loops: wait
 * briefly, read what the log gained, feed whole lines to the sink, check for a reason to stop. The
 * log folder lives as long as the call, so the output is gathered before it returns.
 * relaunchElevated only starts this program again and does not wait for it.
 */
#include "platform/elevated_run.h"

#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace quenra::platform {

namespace {

// Reads what the tool appended to its output file since the last call.
void readMore(const QString &logPath, QByteArray &out, bool &capped) {
    // out.size() doubles as the read position, so out must hold exactly the bytes read so far and
    // nothing else may be added to it.
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return;
    if (log.size() <= out.size())
        return;
    log.seek(out.size());
    // Keeps out within the cap: with 15 MiB read and a log of 20 MiB, room is 1 MiB, and capped is
    // set because the log itself is over the limit.
    const qint64 room = kMaxOutputBytes - out.size();
    out += log.read(std::min<qint64>(room, log.size() - out.size()));
    if (log.size() > kMaxOutputBytes)
        capped = true;
}

// One argument as the program's argument parser (CommandLineToArgvW's rules) reads it back:
// quoted, with backslashes doubled where a quote follows them.
QString argvItem(const QString &arg) {
    QString out = QStringLiteral("\"");
    // Backslashes are held back until the next character shows whether they need doubling. For
    // a\"b one is pending at the quote, so 1 * 2 + 1 = 3 are written before it; in a\b the single
    // one stays single.
    qsizetype slashes = 0;
    for (const QChar c : arg) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        out += QString(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
        slashes = 0;
        out += c;
    }
    out += QString(slashes * 2, u'\\');
    return out + u'"';
}

} // namespace

QString relaunchElevated(const QStringList &args) {
    QStringList items;
    for (const QString &arg : args)
        items << argvItem(arg);
    // The structure below only points into these strings, so they must outlive the ShellExecuteExW
    // call.
    const std::wstring file = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString();
    const std::wstring parameters = items.join(u' ').toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The caller ends soon after a successful start, so the call must finish its work before it
    // returns.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return {};
    const DWORD code = GetLastError();
    return code == ERROR_CANCELLED ? QStringLiteral("the restart was declined")
                                   : QStringLiteral("the restart could not start (error %1)").arg(code);
}

ProcessResult runElevated(const QString &program, const QStringList &args, int timeoutMs,
                          const std::atomic<bool> *cancel, const LineSink &onLine) {
    ProcessResult result;
    const QString exe = findExecutable(program);
    if (exe.isEmpty()) {
        result.error = QStringLiteral("%1 was not found on PATH").arg(program);
        return result;
    }
    // cmd.exe, elevated, runs the tool with its output sent to a file of ours, which it makes
    // itself in a folder of ours.
    QTemporaryDir logDir(QDir(tempDir()).filePath(QStringLiteral("quenra-elevated-XXXXXX")));
    if (!logDir.isValid()) {
        result.error = QStringLiteral("Could not create a folder for %1's output").arg(program);
        return result;
    }
    const QString logPath = QDir::toNativeSeparators(logDir.filePath(QStringLiteral("output.log")));
    QStringList screened = args;
    // The log path lands on the same cmd.exe line as the arguments, so it is screened with them.
    screened << logPath;
    result.error = batchFileRefusal(QDir::toNativeSeparators(exe), screened);
    if (!result.error.isEmpty())
        return result;
    QString inner = quotedItem(QDir::toNativeSeparators(exe));
    for (const QString &a : args)
        inner += u' ' + (a.isEmpty() || a.contains(u' ') ? quotedItem(a) : a);
    // For a.exe in C:\t with argument x the line ends in /c ""C:\t\a.exe" x > "C:\tmp\output.log"
    // 2>&1", and /s strips just the outermost pair of quotes.
    const QString parameters =
        QStringLiteral("/d /v:off /s /c \"%1 > %2 2>&1\"").arg(inner, quotedItem(logPath));
    const QString shell = commandInterpreter();

    // The shell's verbs may need COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS hands back the process handle the loop waits on, which must be closed here;
    // NO_UI keeps the shell's own error boxes away.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    const std::wstring file = shell.toStdWString();
    const std::wstring params = parameters.toStdWString();
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    info.nShow = SW_HIDE;
    const BOOL launched = ::ShellExecuteExW(&info);
    // Read before CoUninitialize, which could overwrite the thread's last error.
    const DWORD launchError = launched ? 0 : ::GetLastError();
    // Only a successful CoInitializeEx is balanced. It fails when the thread already has another
    // threading model, and that one is left alone.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    if (!launched) {
        if (launchError == ERROR_CANCELLED) {
            result.exitCode = kElevationDeclined;
            result.error = QStringLiteral("The administrator consent prompt was declined");
        } else {
            result.error = QStringLiteral("Could not start %1 with administrator rights (error %2)")
                               .arg(program)
                               .arg(launchError);
        }
        return result;
    }
    // A successful launch may still come without a process handle, and then there is nothing to
    // wait on.
    if (!info.hProcess) {
        result.error = QStringLiteral("Could not follow %1 started with administrator rights").arg(program);
        return result;
    }
    result.started = true;

    QByteArray out;
    bool capped = false;
    // Both outputs share one log through 2>&1, so every line is reported as standard output and
    // result.err stays empty.
    LineFeed lines(onLine, false);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The 100 ms wait also paces the log reading and the checks for cancel, time limit and
        // cap.
        const DWORD waited = ::WaitForSingleObject(info.hProcess, 100);
        readMore(logPath, out, capped);
        lines.feed(out, false);
        // Tested before the reasons to stop, so a tool that has just ended is not reported as
        // cancelled or late.
        if (waited == WAIT_OBJECT_0)
            break;
        QString stop;
        if (cancel && cancel->load())
            stop = QStringLiteral("Cancelled");
        else if (timeoutMs >= 0 && clock.elapsed() > timeoutMs)
            stop = QStringLiteral("%1 did not finish within %2 s").arg(program).arg(timeoutMs / 1000.0);
        else if (capped)
            stop = QStringLiteral("%1 wrote more than %2 MiB of output and was stopped")
                       .arg(program)
                       .arg(kMaxOutputBytes / (1024 * 1024));
        if (!stop.isEmpty()) {
            result.error = stop;
            ::TerminateProcess(info.hProcess, 1);
            ::WaitForSingleObject(info.hProcess, 5000);
            break;
        }
    }
    // After a stop this picks up what was written since the last read; the feed then hands over a
    // last line that has no line end.
    readMore(logPath, out, capped);
    lines.feed(out, true);
    DWORD code = 0;
    // A stopped run keeps exitCode at -1 instead of the 1 given to TerminateProcess.
    if (result.error.isEmpty() && ::GetExitCodeProcess(info.hProcess, &code))
        result.exitCode = int(code);
    ::CloseHandle(info.hProcess);
    result.out = decodeChildOutput(out);
    return result;
}

bool elevationDeclined(const ProcessResult &result) {
    // Exit codes are 32 bits wide here, so 1223 is compared unmasked. error is not required to be
    // empty, since a declined prompt sets it.
    return result.exitCode == kElevationDeclined;
}

bool fileHeldByAnotherProcess(const QString &path) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // No sharing at all: any other open handle makes this fail with a sharing violation.
    const HANDLE h = ::CreateFileW(native.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    // Other failures, such as a missing file, count as not held.
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION || ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::CloseHandle(h);
    return false;
}

} // namespace quenra::platform
