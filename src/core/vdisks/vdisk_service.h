#pragma once

#include "fs/cancellable.h"
#include "vdisks/virtual_disk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace quenra {

// Finds the virtual disks of WSL 2 distributions (from the registry) and of Docker Desktop (in
// its data folder), measures them and asks the tools what they know of them. Every call is
// blocking and starts outside tools: run it off the GUI thread.
class VDiskService : public Cancellable {
public:
    static inline const QString kLxssKey =
        QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Lxss");
    // Every tool but diskpart is given this long.
    static constexpr int kToolTimeoutMs = 60000;

    struct Distribution {
        QString name;
        QString basePath; // without the \\?\ prefix
        QString vhdFileName = QStringLiteral("ext4.vhdx");
        int version = 1;
        QString diskPath() const;
        bool operator==(const Distribution &) const = default;
    };

    // The distributions of a `reg query KEY /s` listing, in its order.
    static QList<Distribution> parseLxss(const QString &regOutput);
    // Which of known a `wsl --list --running` listing names (one a line, "(Default)" and the
    // like after the name); the header line and messages match no name, in any language.
    static QStringList parseRunning(const QString &listing, const QStringList &known);
    // (used, size) in bytes from `df -B1 --output=used,size`.
    static std::optional<std::pair<qint64, qint64>> parseDf(const QString &output);
    // Bytes of a size as docker prints it: "1.2GB", "512kB", "0B", "3.1GiB".
    static qint64 parseDockerSize(const QString &text);
    // The prunable categories of `docker system df --format "{{json .}}"`, in a fixed order.
    static QList<DockerCategory> parseDockerDf(const QString &output);

    // The program names as the system calls them, for messages and plans.
    static QString wslTool();
    static QString dockerTool();

    // Docker Desktop's disks, newest layout first, whether they exist or not.
    static QStringList dockerDiskPaths();
    // Distribution names of Docker Desktop's own, which it runs beside the user's.
    static QStringList dockerDistributionNames();

    QList<Distribution> distributions(QString *error = nullptr) const;
    // Names of known that run now; empty when wsl is absent.
    QStringList runningDistributions(const QStringList &known) const;
    bool dockerRunning() const;
    QList<DockerCategory> dockerCategories() const;
    // The space used inside a running distribution's disk; unset when it cannot be asked.
    std::optional<std::pair<qint64, qint64>> usedInside(const QString &distribution) const;

    // Size on disk, identity, last write and the VHDX header's virtual size, read afresh;
    // problem is set when the file is missing or not a usable VHDX.
    static void examine(VirtualDisk &disk);

    // Every disk found, handed to sink in turn (false stops). error, when given, names what
    // could not be asked (the registry); docker, whether Docker's engine runs.
    void discover(const std::function<bool(VirtualDisk)> &sink, QString *error = nullptr,
                  bool *docker = nullptr) const;
    QList<VirtualDisk> discover(QString *error = nullptr, bool *docker = nullptr) const;
};

} // namespace quenra
