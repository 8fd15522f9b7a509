#pragma once

// Running a tool with administrator rights. On Windows the system's consent prompt asks the
// user first (ShellExecuteExW with the "runas" verb); elsewhere the tool runs as it is, which is
// how the stand-in tools of the tests run.

#include "platform/process_runner.h"

namespace quenra::platform {

// What ShellExecuteExW reports when the user declines the consent prompt (ERROR_CANCELLED).
constexpr int kElevationDeclined = 1223;

// Runs program elevated and waits for it, with the runner's time limit, cancel flag, output cap
// and line sink. The elevated tool gets no pipes from us, so on Windows its output is sent to a
// temporary file that is read as it grows. A declined prompt ends with exitCode
// kElevationDeclined and started false.
ProcessResult runElevated(const QString &program, const QStringList &args, int timeoutMs,
                          const std::atomic<bool> *cancel = nullptr, const LineSink &onLine = {});

// Starts this program again with administrator rights and args, after the system's consent
// prompt: empty once it started (the caller then ends), else why not. Only on Windows.
QString relaunchElevated(const QStringList &args);

// Whether the run ended because the user said no to the consent prompt. Exit statuses elsewhere
// are 8 bits wide: a stand-in that exits with 1223 ends with 1223 & 0xFF there.
bool elevationDeclined(const ProcessResult &result);

// Whether another process holds the file open in a way that keeps others from using it whole:
// on Windows an open without sharing fails; elsewhere a lock on it is held (qemu's tools lock
// their images). False when the file cannot be examined at all.
bool fileHeldByAnotherProcess(const QString &path);

} // namespace quenra::platform
