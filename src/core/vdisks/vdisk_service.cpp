/*
 * Builds the list of virtual disks from what reg, wsl, docker and df print and from the disk files
 * themselves. The static parsers work on text alone, and the const methods run a tool under the
 * shared timeout and cancel flag and hand its output to the matching parser. discover joins them:
 * it reads the registry, asks once what runs, examines the disk of each WSL 2 distribution, then
 * adds those of Docker's own paths that no distribution covered. Results go to a sink one by one,
 * so a caller can show them early or stop.
 */
#include "vdisks/vdisk_service.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "platform/environment.h"
#include "platform/process_runner.h"
#include "vdisks/vhdx_reader.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quenra {

namespace {

// The \r\n alternative stands first so that a Windows line end counts as one break, not as two
// with a blank line between.
const QRegularExpression &lineEnds() {
    static const QRegularExpression re(QStringLiteral("\\r\\n|\\r|\\n"));
    return re;
}

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Without a base path the result is empty rather than a bare "ext4.vhdx", which would name a file
// in the working directory. examine returns early on an empty path.
QString VDiskService::Distribution::diskPath() const {
    return basePath.isEmpty() ? QString() : platform::joinPath(basePath, vhdFileName);
}

// Walks the listing as a small state machine: a key line opens or closes a distribution, and the
// value lines below it fill the entry opened last. Values of the Lxss key itself are passed over
// because no distribution is open yet.
QList<VDiskService::Distribution> VDiskService::parseLxss(const QString &regOutput) {
    // "    Name    REG_TYPE    Data": the data keeps its own blanks.
    static const QRegularExpression valueLine(
        QStringLiteral("^\\s+(\\S.*?)\\s{2,}(REG_[A-Z0-9_]+)(?:\\s{2,}(.*))?$"));
    QList<Distribution> found;
    bool inDistribution = false;
    for (const QString &line : regOutput.split(lineEnds())) {
        if (line.startsWith(QLatin1String("HKEY_"))) {
            // Only the key's direct subkeys are distributions.
            const qsizetype at = line.indexOf(QLatin1String("\\Lxss\\"), 0, Qt::CaseInsensitive);
            // The 6 is the length of "\Lxss\". What follows must be one non-empty path part:
            // "...\Lxss\{id}" opens a distribution, "...\Lxss\{id}\sub" closes it, so a nested
            // key's values cannot overwrite its parent's.
            inDistribution = at >= 0 && !line.mid(at + 6).trimmed().isEmpty() &&
                             !line.mid(at + 6).trimmed().contains(u'\\');
            if (inDistribution)
                found.push_back({});
            continue;
        }
        const QRegularExpressionMatch m = valueLine.match(line);
        if (!inDistribution || !m.hasMatch())
            continue;
        // last() has an entry here, since inDistribution becomes true only together with the
        // push_back above.
        Distribution &d = found.last();
        const QString name = m.captured(1);
        const QString data = m.captured(3).trimmed();
        if (sameName(name, QStringLiteral("DistributionName"))) {
            d.name = data;
        } else if (sameName(name, QStringLiteral("BasePath"))) {
            d.basePath = data.startsWith(QLatin1String("\\\\?\\")) ? data.mid(4) : data;
        } else if (sameName(name, QStringLiteral("VhdFileName"))) {
            // An empty value must not replace the default file name, or diskPath would point at
            // the folder.
            if (!data.isEmpty())
                d.vhdFileName = data;
        } else if (sameName(name, QStringLiteral("Version"))) {
            bool ok = false;
            // reg prints a DWORD as hexadecimal, such as 0x2; plain decimal is read too. Text that
            // is no number leaves the default of 1, which discover takes as having no virtual
            // disk.
            const int version = data.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                    ? data.mid(2).toInt(&ok, 16)
                                    : data.toInt(&ok);
            if (ok)
                d.version = version;
        }
    }
    // The name is what wsl is asked by and what the running list is matched on, so an entry
    // without one is of no use. This waits until the end because the name may come after other
    // values.
    found.removeIf([](const Distribution &d) { return d.name.isEmpty(); });
    return found;
}

// Returns the spelling used in known, not that of the listing, so callers can look names up with a
// plain, case-sensitive contains. known may hold a name twice; the result does not.
QStringList VDiskService::parseRunning(const QString &listing, const QStringList &known) {
    QStringList running;
    for (QString line : listing.split(lineEnds())) {
        line = line.trimmed();
        // "Ubuntu (Default)", in whatever language the system speaks.
        static const QRegularExpression marker(QStringLiteral("\\s+\\([^)]*\\)$"));
        // The marker is anchored to the end of the line, so the trimming has to come first.
        line.remove(marker);
        for (const QString &name : known) {
            if (sameName(line, name) && !running.contains(name))
                running << name;
        }
    }
    return running;
}

// Searches from the last line upwards for one holding just two numbers, so the column header and
// any messages printed before the figures are passed over.
std::optional<std::pair<qint64, qint64>> VDiskService::parseDf(const QString &output) {
    static const QRegularExpression numbers(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s*$"));
    const QStringList lines = output.split(lineEnds(), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QRegularExpressionMatch m = numbers.match(*it);
        if (m.hasMatch())
            return std::make_pair(m.captured(1).toLongLong(), m.captured(2).toLongLong());
    }
    return std::nullopt;
}

// Reads the number and unit at the start and ignores what follows, so "1.2GB (60%)" counts like
// "1.2GB". Text that does not fit gives 0.
qint64 VDiskService::parseDockerSize(const QString &text) {
    static const QRegularExpression size(
        QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*([kKMGTP]?)(i?)B\\b"));
    const QRegularExpressionMatch m = size.match(text);
    if (!m.hasMatch())
        return 0;
    // The "i" selects the binary base: "1.2GB" is 1.2 multiplied three times by 1000, or
    // 1200000000, while "2GiB" is 2 multiplied three times by 1024, or 2147483648.
    const double base = m.captured(3).isEmpty() ? 1000.0 : 1024.0;
    const int power = QStringLiteral("KMGTP").indexOf(m.captured(2).toUpper()) + 1;
    double bytes = m.captured(1).toDouble();
    for (int i = 0; i < power; ++i)
        bytes *= base;
    // The conversion cuts off the fraction, so adding a half first rounds to the nearest byte.
    return qint64(bytes + 0.5);
}

QList<DockerCategory> VDiskService::parseDockerDf(const QString &output) {
    // The four entries exist before any output is read, so a category that docker does not report
    // is still listed, with 0 bytes. The last member holds docker's arguments for pruning it; -f
    // keeps docker from waiting for a confirmation.
    QList<DockerCategory> categories = {
        {QStringLiteral("build-cache"),
         QStringLiteral("Build cache"),
         0,
         false,
         {QStringLiteral("builder"), QStringLiteral("prune"), QStringLiteral("-f")}},
        {QStringLiteral("images"),
         QStringLiteral("Dangling images"),
         0,
         false,
         {QStringLiteral("image"), QStringLiteral("prune"), QStringLiteral("-f")}},
        {QStringLiteral("containers"),
         QStringLiteral("Stopped containers"),
         0,
         false,
         {QStringLiteral("container"), QStringLiteral("prune"), QStringLiteral("-f")}},
        {QStringLiteral("volumes"),
         QStringLiteral("Unused volumes"),
         0,
         true,
         {QStringLiteral("volume"), QStringLiteral("prune"), QStringLiteral("-f")}},
    };
    const QHash<QString, QString> byType = {{QStringLiteral("Build Cache"), QStringLiteral("build-cache")},
                                            {QStringLiteral("Images"), QStringLiteral("images")},
                                            {QStringLiteral("Containers"), QStringLiteral("containers")},
                                            {QStringLiteral("Local Volumes"), QStringLiteral("volumes")}};
    for (const QString &line : output.split(lineEnds(), Qt::SkipEmptyParts)) {
        // Each line is a JSON object of its own. A line that is not JSON gives an empty object,
        // whose missing type matches none of the four ids, so it changes nothing.
        const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString id = byType.value(row.value(QStringLiteral("Type")).toString());
        for (DockerCategory &c : categories) {
            if (c.id == id)
                c.reclaimableBytes = parseDockerSize(row.value(QStringLiteral("Reclaimable")).toString());
        }
    }
    return categories;
}

QString VDiskService::wslTool() {
#ifdef _WIN32
    return QStringLiteral("wsl.exe");
#else
    return QStringLiteral("wsl");
#endif
}

QString VDiskService::dockerTool() {
    return QStringLiteral("docker");
}

// The order matters beyond preference: discover names a disk by its position in this list, so a
// new path must be added there as well.
QStringList VDiskService::dockerDiskPaths() {
    const QString root = platform::joinPath(platform::localAppData(), QStringLiteral("Docker/wsl"));
    return {platform::joinPath(root, QStringLiteral("disk/docker_data.vhdx")),
            platform::joinPath(root, QStringLiteral("data/ext4.vhdx")),
            platform::joinPath(root, QStringLiteral("main/ext4.vhdx"))};
}

QStringList VDiskService::dockerDistributionNames() {
    return {QStringLiteral("docker-desktop"), QStringLiteral("docker-desktop-data")};
}

// An empty list can mean no WSL or a failed query; error tells them apart only when the process
// result carries a message.
QList<VDiskService::Distribution> VDiskService::distributions(QString *error) const {
    // /s makes reg descend into the subkeys, where the distributions are.
    const platform::ProcessResult result =
        platform::runProcess(QStringLiteral("reg"), {QStringLiteral("query"), kLxssKey, QStringLiteral("/s")},
                             {}, kToolTimeoutMs, cancelFlag());
    if (!result.ok()) {
        // No key is no WSL: nothing to report.
        if (error && !result.error.isEmpty())
            *error =
                QStringLiteral("Could not read the WSL distributions from the registry: ") + result.error;
        return {};
    }
    return parseLxss(result.out);
}

// The result's status is deliberately not tested, so whatever was printed is parsed, and output
// naming no known distribution gives an empty list.
QStringList VDiskService::runningDistributions(const QStringList &known) const {
    const platform::ProcessResult result = platform::runProcess(
        wslTool(), {QStringLiteral("--list"), QStringLiteral("--running")}, {}, kToolTimeoutMs, cancelFlag());
    // With none running wsl ends with an error status and says so.
    return parseRunning(result.out, known);
}

// Only the outcome of the command counts; the version it prints is not read.
bool VDiskService::dockerRunning() const {
    return platform::runProcess(
               dockerTool(),
               {QStringLiteral("info"), QStringLiteral("--format"), QStringLiteral("{{.ServerVersion}}")}, {},
               kToolTimeoutMs, cancelFlag())
        .ok();
}

// An empty list means docker did not answer; an answer yields four categories, even when nothing
// can be reclaimed.
QList<DockerCategory> VDiskService::dockerCategories() const {
    const platform::ProcessResult result =
        platform::runProcess(dockerTool(),
                             {QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("--format"),
                              QStringLiteral("{{json .}}")},
                             {}, kToolTimeoutMs, cancelFlag());
    if (!result.ok())
        return {};
    return parseDockerDf(result.out);
}

// --exec starts df without a shell, and -B1 makes the figures bytes. The column order used,size is
// the order of the returned pair. wsl starts a stopped distribution to run a command in it, so
// call this only for a running one.
std::optional<std::pair<qint64, qint64>> VDiskService::usedInside(const QString &distribution) const {
    const platform::ProcessResult result = platform::runProcess(
        wslTool(),
        {QStringLiteral("-d"), distribution, QStringLiteral("--exec"), QStringLiteral("df"),
         QStringLiteral("-B1"), QStringLiteral("--output=used,size"), QStringLiteral("/")},
        {}, kToolTimeoutMs, cancelFlag());
    if (!result.ok())
        return std::nullopt;
    return parseDf(result.out);
}

// disk.path and disk.running must be set beforehand, since running decides whether an unreadable
// file is a problem. Both sizes go back to -1 first, so an early return leaves no old figures
// behind.
void VDiskService::examine(VirtualDisk &disk) {
    disk.sizeBytes = -1;
    disk.virtualSizeBytes = -1;
    if (disk.path.isEmpty())
        return;
    const std::optional<fs::FileStatus> status = fs::statNoFollow(fs::toNative(disk.path));
    if (!status || status->kind != fs::EntryKind::File) {
        disk.problem = status ? QStringLiteral("not a file") : QStringLiteral("the disk file is missing");
        return;
    }
    // Allocated bytes and file length are kept apart because they differ for a sparse or
    // compressed file.
    disk.sizeBytes = status->allocated;
    disk.length = status->size;
    disk.lastWriteMs = status->mtimeMs;
    disk.mtimeMs = status->mtimeMs;
    disk.volume = status->volume;
    disk.fileIndex = status->fileIndex;
    const vdisks::VhdxInfo info = vdisks::readVhdxFile(fs::toNative(disk.path));
    if (info.valid) {
        disk.virtualSizeBytes = qint64(info.virtualSize);
        disk.problem.clear();
    } else if (info.opened || !disk.running) {
        // A running system may hold its disk so that it cannot be read; that is no fault.
        disk.problem = QString::fromStdString(info.problem);
    }
}

void VDiskService::discover(const std::function<bool(VirtualDisk)> &sink, QString *error,
                            bool *dockerUp) const {
    const QList<Distribution> found = distributions(error);
    // Docker's own names are asked for even when the registry does not list them; a name in both
    // places does no harm, as parseRunning drops repeats.
    QStringList names = dockerDistributionNames();
    for (const Distribution &d : found)
        names << d.name;
    const QStringList running = runningDistributions(names);
    const bool docker = dockerRunning();
    // Set before the first check for cancellation, so the caller gets it even when the listing
    // stops early.
    if (dockerUp)
        *dockerUp = docker;
    const QStringList dockerPaths = dockerDiskPaths();
    // cleanPath evens out separators and redundant parts on both sides before comparing.
    const auto isDockerPath = [&dockerPaths](const QString &path) {
        return std::any_of(dockerPaths.cbegin(), dockerPaths.cend(), [&path](const QString &p) {
            return QDir::cleanPath(p).compare(QDir::cleanPath(path), fs::kPathCase) == 0;
        });
    };

    QStringList listed;
    for (const Distribution &d : found) {
        if (isCancelled())
            return;
        VirtualDisk disk;
        disk.name = d.name;
        disk.wslVersion = d.version;
        // A distribution is Docker's by name or by its disk file, which also catches one
        // registered under another name.
        const bool dockers = dockerDistributionNames().contains(d.name, Qt::CaseInsensitive) ||
                             (d.version >= 2 && isDockerPath(d.diskPath()));
        disk.kind = dockers ? VirtualDisk::kKindDocker : VirtualDisk::kKindWsl;
        // Docker's disks also count as running when the engine answers, even if wsl did not name
        // the distribution.
        disk.running = running.contains(d.name) || (dockers && docker);
        // A WSL 1 distribution is still handed to the sink, with the reason in problem and no
        // path.
        if (d.version < 2) {
            disk.problem =
                QStringLiteral("a WSL 1 distribution: its files are in a folder, not in a virtual disk");
        } else {
            disk.path = d.diskPath();
            listed << QDir::cleanPath(disk.path);
            examine(disk);
            // Docker's distributions are not asked for their usage, only the user's own that
            // already run, so listing starts none of them.
            if (disk.running && disk.kind == VirtualDisk::kKindWsl) {
                if (const auto used = usedInside(d.name))
                    disk.usedBytes = used->first;
            }
        }
        // False ends the whole discovery, including the search of Docker's paths below.
        if (!sink(std::move(disk)))
            return;
    }
    for (const QString &path : dockerPaths) {
        if (isCancelled())
            return;
        // Skips layouts that are not installed and files already reported under a distribution.
        if (!QFileInfo::exists(path) || listed.contains(QDir::cleanPath(path), fs::kPathCase))
            continue;
        VirtualDisk disk;
        disk.kind = VirtualDisk::kKindDocker;
        disk.name = path == dockerPaths.first()
                        ? QStringLiteral("Docker Desktop")
                        : (path == dockerPaths[1] ? QStringLiteral("docker-desktop-data")
                                                  : QStringLiteral("docker-desktop"));
        disk.path = path;
        // No distribution stands behind this file, so the engine's answer alone decides.
        disk.running = docker;
        examine(disk);
        if (!sink(std::move(disk)))
            return;
    }
}

// The sink never declines, so only cancellation shortens the list; what was found until then is
// returned.
QList<VirtualDisk> VDiskService::discover(QString *error, bool *docker) const {
    QList<VirtualDisk> disks;
    discover(
        [&disks](VirtualDisk disk) {
            disks.push_back(std::move(disk));
            return true;
        },
        error, docker);
    return disks;
}

} // namespace quenra
