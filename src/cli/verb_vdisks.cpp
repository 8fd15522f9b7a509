/*
 * Lists the virtual disks of WSL distributions and Docker Desktop with their size on disk, virtual
 * size and used space. An error from the discovery is printed as a note and the disks that were
 * found are listed all the same.
 */
#include "cli_verb.h"

#include "fs/format_bytes.h"
#include "vdisks/vdisk_service.h"

namespace quenra::cli {

namespace {

// A negative count means unknown and becomes a dash; 0 is a real size and is formatted as one.
QString sizeOrDash(qint64 bytes) {
    return bytes < 0 ? QStringLiteral("—") : formatBytes(bytes);
}

int runVDisks(const Invocation &inv) {
    if (!inv.args.isEmpty())
        throw CliError{2, QStringLiteral("vdisks takes no arguments")};
    QString error;
    const QList<VirtualDisk> disks = VDiskService().discover(&error);
    // Without the registry the Docker disks are still worth listing.
    if (!error.isEmpty())
        printNote(error);
    if (inv.json) {
        Json list = Json::array();
        for (const VirtualDisk &d : disks) {
            Json one = Json::object();
            one["kind"] = toStd(d.kind);
            one["name"] = jsonText(d.name);
            one["path"] = jsonText(d.path);
            // Unknown file and virtual sizes become 0 here, while usedBytes keeps its -1, which
            // the help names as unknown. A reader of the JSON can therefore tell an unknown value
            // from zero only for usedBytes.
            one["sizeBytes"] = std::max<qint64>(0, d.sizeBytes);
            one["virtualSizeBytes"] = std::max<qint64>(0, d.virtualSizeBytes);
            one["usedBytes"] = d.usedBytes;
            one["running"] = d.running;
            list.push_back(std::move(one));
        }
        printJson(list);
        return 0;
    }
    for (const VirtualDisk &d : disks) {
        // A disk with a problem gets it in parentheses after its path. The JSON output has no
        // member for it.
        printLine(QStringLiteral("%1  %2  %3 on disk  %4 virtual  %5 used  %6  %7")
                      .arg(d.kind, -6)
                      .arg(d.name, -24)
                      .arg(sizeOrDash(d.sizeBytes), 10)
                      .arg(sizeOrDash(d.virtualSizeBytes), 10)
                      .arg(sizeOrDash(d.usedBytes), 10)
                      .arg(d.running ? QStringLiteral("running") : QStringLiteral("stopped"), -7)
                      .arg(d.problem.isEmpty() ? d.path : d.path + QStringLiteral(" (") + d.problem + u')'));
    }
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("vdisks"), QStringLiteral("virtual disks of WSL distributions and Docker Desktop"), {},
     {},
     QStringLiteral("array of {\"kind\": \"wsl\"|\"docker\", \"name\", \"path\", \"sizeBytes\", \"virtualSizeBytes\", \"usedBytes\" (-1 unknown), \"running\"}"),
     {QStringLiteral("quenra-cli vdisks"), QStringLiteral("quenra-cli clean vdisks Ubuntu --dry-run")}},
    runVDisks);

} // namespace
} // namespace quenra::cli
