#include "vdisks/vdisk_compactor.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "platform/elevated_run.h"
#include "platform/environment.h"
#include "platform/process_runner.h"
#include "vdisks/vdisk_service.h"
#include "vdisks/vhdx_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QThread>

namespace quenra {

namespace {

QString commandText(const QString &program, const QStringList &args) {
    QStringList items{program};
    for (const QString &a : args)
        items << (a.contains(u' ') ? u'"' + a + u'"' : a);
    return items.join(u' ');
}

QStringList trimArgs(const QString &distribution) {
    return {QStringLiteral("-d"),     distribution,
            QStringLiteral("-u"),     QStringLiteral("root"),
            QStringLiteral("--exec"), QStringLiteral("fstrim"),
            QStringLiteral("-a")};
}

// The last line a tool wrote, for a message.
QString lastLineOf(const platform::ProcessResult &result) {
    const QStringList lines = (result.out + u'\n' + result.err).split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    return {};
}

QString failure(const QString &program, const platform::ProcessResult &result) {
    if (!result.error.isEmpty())
        return result.error;
    const QString last = lastLineOf(result);
    return last.isEmpty()
               ? QStringLiteral("%1 ended with exit code %2").arg(program).arg(result.exitCode)
               : QStringLiteral("%1 ended with exit code %2: %3").arg(program).arg(result.exitCode).arg(last);
}

} // namespace

QString VDiskCompactor::diskpartScript(const QString &path) {
    return QStringLiteral("select vdisk file=\"%1\"\r\nattach vdisk readonly\r\ncompact vdisk\r\ndetach "
                          "vdisk\r\nexit\r\n")
        .arg(QDir::toNativeSeparators(path));
}

QString VDiskCompactor::refusal(const VirtualDisk &listed) {
    if (!listed.problem.isEmpty())
        return listed.problem;
    if (listed.path.isEmpty())
        return QStringLiteral("it has no virtual disk");
    const std::optional<fs::FileStatus> now = fs::statNoFollow(fs::toNative(listed.path));
    if (!now || now->kind != fs::EntryKind::File)
        return QStringLiteral("the disk file is no longer there");
    const fs::FileId id{listed.volume, listed.fileIndex};
    const bool otherFile = id.known() && !(now->id() == id);
    const bool rewritten = !listed.running && (now->size != listed.length || now->mtimeMs != listed.mtimeMs);
    if (otherFile || rewritten)
        return QStringLiteral("the disk file changed since it was listed; list the disks again");
    return {};
}

QList<CompactionStep> VDiskCompactor::plan(const CompactionRequest &request,
                                           QList<std::pair<QString, QString>> *refused) {
    QList<VirtualDisk> accepted;
    for (const VirtualDisk &disk : request.disks) {
        const QString why = refusal(disk);
        if (why.isEmpty())
            accepted << disk;
        else if (refused)
            refused->push_back({disk.name, why});
    }
    QList<CompactionStep> steps;
    if (accepted.isEmpty())
        return steps;
    using Kind = CompactionStep::Kind;
    const QString docker = VDiskService::dockerTool();
    const QString wsl = VDiskService::wslTool();
    const bool dockerDisk = std::any_of(accepted.cbegin(), accepted.cend(), [](const VirtualDisk &d) {
        return d.kind == VirtualDisk::kKindDocker;
    });
    if (dockerDisk) {
        for (const DockerCategory &c : request.categories) {
            if (request.prune.contains(c.id))
                steps.push_back({Kind::prune,
                                 QStringLiteral("Pruning Docker: ") + c.label.toLower(),
                                 commandText(docker, c.pruneArgs),
                                 c.pruneArgs,
                                 {},
                                 {},
                                 c.reclaimableBytes});
        }
    }
    if (request.trim) {
        for (const VirtualDisk &d : accepted) {
            if (d.kind == VirtualDisk::kKindWsl && d.running)
                steps.push_back({Kind::trim, QStringLiteral("Trimming free blocks in ") + d.name,
                                 commandText(wsl, trimArgs(d.name)), trimArgs(d.name), d.name, d.path, 0});
        }
    }
    const QStringList shutdown{QStringLiteral("--shutdown")};
    steps.push_back({Kind::shutdown,
                     QStringLiteral("Shutting down WSL"),
                     commandText(wsl, shutdown),
                     shutdown,
                     {},
                     {},
                     0});
    for (const VirtualDisk &d : accepted)
        steps.push_back(
            {Kind::compact,
             QStringLiteral("Compacting ") + d.name,
             QStringLiteral("diskpart /s SCRIPT (select vdisk file=\"%1\", attach vdisk readonly, compact "
                            "vdisk, detach vdisk)")
                 .arg(QDir::toNativeSeparators(d.path)),
             {},
             d.name,
             d.path,
             d.sizeBytes});
    return steps;
}

bool VDiskCompactor::waitUntilStopped() const {
    QStringList names = VDiskService::dockerDistributionNames();
    for (const VDiskService::Distribution &d : m_service->distributions())
        names << d.name;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (m_service->runningDistributions(names).isEmpty())
            return true;
        if (clock.elapsed() >= stopWaitMs || isCancelled())
            return false;
        QThread::msleep(500);
    }
}

CompactionReport VDiskCompactor::run(const CompactionRequest &request,
                                     const std::function<void(const CompactionProgress &)> &progress) const {
    CompactionReport report;
    QList<std::pair<QString, QString>> refused;
    const QList<CompactionStep> steps = plan(request, &refused);
    for (const VirtualDisk &d : request.disks) {
        DiskCompaction outcome{d.name, d.path, d.sizeBytes, -1, false, {}};
        for (const auto &[name, why] : refused)
            if (name == d.name)
                outcome.error = why;
        report.disks << outcome;
    }
    const auto outcomeFor = [&report](const QString &path) -> DiskCompaction & {
        for (DiskCompaction &o : report.disks)
            if (o.path == path)
                return o;
        Q_UNREACHABLE();
    };
    CompactionProgress now;
    now.steps = int(steps.size());
    const auto tell = [&] {
        if (progress)
            progress(now);
    };
    const platform::LineSink lastLine = [&](const QString &line, bool) {
        if (line.trimmed().isEmpty())
            return;
        now.lastLine = line.trimmed();
        tell();
    };
    const QString wsl = VDiskService::wslTool();
    bool dockerChecked = false;
    bool dockerUp = false;
    for (const CompactionStep &step : steps) {
        if (isCancelled()) {
            report.error = QStringLiteral("Stopped before: ") + step.title;
            break;
        }
        ++now.step;
        now.title = step.title;
        now.lastLine.clear();
        tell();
        switch (step.kind) {
        case CompactionStep::Kind::prune: {
            if (!dockerChecked) {
                dockerUp = m_service->dockerRunning();
                dockerChecked = true;
            }
            if (!dockerUp) {
                report.notes << QStringLiteral("Docker is not running: %1 skipped").arg(step.command);
                break;
            }
            const platform::ProcessResult r =
                platform::runProcess(VDiskService::dockerTool(), step.args, {}, VDiskService::kToolTimeoutMs,
                                     cancelFlag(), lastLine);
            if (!r.ok())
                report.notes << failure(step.command, r);
            break;
        }
        case CompactionStep::Kind::trim: {
            const platform::ProcessResult r = platform::runProcess(
                wsl, step.args, {}, VDiskService::kToolTimeoutMs, cancelFlag(), lastLine);
            if (!r.ok())
                report.notes << failure(step.command, r);
            break;
        }
        case CompactionStep::Kind::shutdown: {
            const platform::ProcessResult r = platform::runProcess(
                wsl, step.args, {}, VDiskService::kToolTimeoutMs, cancelFlag(), lastLine);
            // WSL absent: nothing runs, nothing to stop.
            if (r.started && !r.ok()) {
                report.error = QStringLiteral("WSL could not be shut down: ") + failure(step.command, r);
                break;
            }
            now.lastLine = QStringLiteral("Waiting until no distribution runs");
            tell();
            if (r.started && !waitUntilStopped()) {
                report.error =
                    QStringLiteral("WSL was still running %1 s after the shutdown; nothing was compacted")
                        .arg(stopWaitMs / 1000);
                break;
            }
            break;
        }
        case CompactionStep::Kind::compact: {
            DiskCompaction &outcome = outcomeFor(step.diskPath);
            if (report.declined) {
                outcome.error = QStringLiteral("not compacted: administrator rights were declined");
                break;
            }
            // The file is checked again right before diskpart: nothing else may hold it, and it
            // must still be a VHDX.
            QElapsedTimer held;
            held.start();
            while (platform::fileHeldByAnotherProcess(step.diskPath) && held.elapsed() < releaseWaitMs &&
                   !isCancelled())
                QThread::msleep(250);
            if (platform::fileHeldByAnotherProcess(step.diskPath)) {
                outcome.error = QStringLiteral("the disk file is in use by another process");
                break;
            }
            const vdisks::VhdxInfo info = vdisks::readVhdxFile(fs::toNative(step.diskPath));
            if (!info.valid) {
                outcome.error = QString::fromStdString(info.problem);
                break;
            }
            const std::optional<fs::FileStatus> before = fs::statNoFollow(fs::toNative(step.diskPath));
            if (before)
                outcome.beforeBytes = before->allocated;
            QTemporaryFile script(
                QDir(platform::tempDir()).filePath(QStringLiteral("quenra-diskpart-XXXXXX.txt")));
            if (!script.open() || script.write(diskpartScript(step.diskPath).toUtf8()) < 0 ||
                !script.flush()) {
                outcome.error = QStringLiteral("could not write diskpart's script");
                break;
            }
            script.close();
            const platform::ProcessResult r =
                platform::runElevated(QStringLiteral("diskpart"),
                                      {QStringLiteral("/s"), QDir::toNativeSeparators(script.fileName())},
                                      kDiskpartTimeoutMs, cancelFlag(), lastLine);
            if (platform::elevationDeclined(r)) {
                report.declined = true;
                outcome.error = QStringLiteral("not compacted: administrator rights were declined");
                break;
            }
            if (!r.ok()) {
                outcome.error = failure(QStringLiteral("diskpart"), r);
                break;
            }
            const std::optional<fs::FileStatus> after = fs::statNoFollow(fs::toNative(step.diskPath));
            outcome.afterBytes = after ? after->allocated : -1;
            outcome.compacted = after.has_value();
            if (!after)
                outcome.error = QStringLiteral("the disk file could not be measured after compacting");
            break;
        }
        }
        if (!report.error.isEmpty())
            break;
    }
    // Disks the road never reached say why.
    for (DiskCompaction &o : report.disks) {
        if (!o.compacted && o.error.isEmpty())
            o.error = report.error.isEmpty() ? QStringLiteral("not compacted") : report.error;
    }
    return report;
}

} // namespace quenra
