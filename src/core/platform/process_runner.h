#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace quenra::platform {

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    QString out;   // standard output, as decodeChildOutput reads it
    QString err;   // standard error
    QString error; // why it did not start or was ended; empty when it ran to its end
    bool ok() const { return started && error.isEmpty() && exitCode == 0; }
};

// Finds a program on PATH (on Windows also with .exe, .cmd and .bat); empty when absent.
QString findExecutable(const QString &name);

// The time given to a short tool (a registry query, a version check, a launcher) that hangs.
constexpr int kShortToolTimeoutMs = 30000;
// Together, the most output kept from one run of a tool; a tool that writes more is ended.
constexpr qsizetype kMaxOutputBytes = 16 * 1024 * 1024;

// Hears each line a tool writes, as it comes (without its line end); fromError tells which output.
// Called on the thread that runs the tool.
using LineSink = std::function<void(const QString &line, bool fromError)>;

// Hands the lines of an output that grows to a sink, each once and whole.
class LineFeed {
public:
    LineFeed(const LineSink &sink, bool fromError) : m_sink(sink), m_fromError(fromError) {}
    // all is everything written so far; atEnd hands over a last line without its line end too.
    void feed(const QByteArray &all, bool atEnd);

private:
    const LineSink &m_sink;
    bool m_fromError;
    qsizetype m_heard = 0;
};

// Starts program with its arguments as separate items (never through a shell command line),
// waits for it and collects both outputs. Blocking: call it off the GUI thread. A timeout of
// -1 waits as long as it takes; cancel, when given, ends the process within a tenth of a second.
// A process that outlives its time, is cancelled or writes more than kMaxOutputBytes is killed,
// and error says which. onLine, when given, hears every line as it comes, for progress.
ProcessResult runProcess(const QString &program, const QStringList &args, const QString &workingDir = {},
                         int timeoutMs = -1, const std::atomic<bool> *cancel = nullptr,
                         const LineSink &onLine = {});

// Text a child wrote: UTF-16LE when it starts with that byte-order mark or reads as UTF-16 text
// (wsl.exe writes so to a pipe); else UTF-8 when the bytes are valid UTF-8 (plain ASCII included). On Windows
// anything else is in the console code page the child wrote with, which for reg.exe, PowerShell
// and other console tools is the OEM one, not the ANSI one.
QString decodeChildOutput(const QByteArray &bytes);

// Why a batch file must not be run with these arguments, empty when it may. cmd.exe, which runs
// it, re-parses the whole line: the file's own path and every argument are screened for the
// characters it would act on.
QString batchFileRefusal(const QString &batchPath, const QStringList &args);

// cmd.exe by its full path: %ComSpec% when that is an absolute path, else
// %SystemRoot%\System32\cmd.exe; never a bare name looked up in the current folder.
QString commandInterpreter();

// The line after "cmd.exe" that runs a batch file (already screened) with its arguments: /s
// makes cmd.exe drop exactly the outer quotes, so quoted paths and arguments stay whole, and /d
// keeps AutoRun commands from the registry out.
QString batchCommandLine(const QString &batchPath, const QStringList &args);

// One command-line item in double quotes, for programs that read their command line themselves
// (explorer.exe's "/select,"). Windows paths cannot hold a double quote.
QString quotedItem(const QString &item);

#ifdef _WIN32
// As runProcess, with the command line after the program written out whole, for programs that
// do not split it as the C runtime does.
ProcessResult runProcessWithCommandLine(const QString &program, const QString &commandLine,
                                        const QString &workingDir = {}, int timeoutMs = -1,
                                        const std::atomic<bool> *cancel = nullptr);
#endif

} // namespace quenra::platform
