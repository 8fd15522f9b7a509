#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <atomic>

namespace quenra::platform {

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    QString out;   // standard output, UTF-8 (local 8-bit on Windows consoles is decoded too)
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

// Starts program with its arguments as separate items (never through a shell command line),
// waits for it and collects both outputs. Blocking: call it off the GUI thread. A timeout of
// -1 waits as long as it takes; cancel, when given, ends the process within a tenth of a second.
// A process that outlives its time, is cancelled or writes more than kMaxOutputBytes is killed,
// and error says which.
ProcessResult runProcess(const QString &program, const QStringList &args,
                         const QString &workingDir = {}, int timeoutMs = -1,
                         const std::atomic<bool> *cancel = nullptr);

} // namespace quenra::platform
