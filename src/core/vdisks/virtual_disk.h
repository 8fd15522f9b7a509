#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>

namespace quenra {

// One virtual disk of a WSL distribution or of Docker Desktop, as the listing found it.
struct VirtualDisk {
    static inline const QString kKindWsl = QStringLiteral("wsl");
    static inline const QString kKindDocker = QStringLiteral("docker");

    QString kind; // kKindWsl or kKindDocker
    QString name; // the distribution's name, or Docker Desktop's disk
    QString path; // the .vhdx file; empty for a WSL 1 distribution, which has none
    int wslVersion = 2;
    qint64 sizeBytes = -1;        // bytes the file occupies on disk; -1 when it could not be read
    qint64 virtualSizeBytes = -1; // from the file's own metadata; -1 when not known
    qint64 usedBytes = -1;        // used by the file system inside; -1 when not known
    bool running = false;         // its distribution runs, or Docker Desktop does
    qint64 lastWriteMs = 0;       // milliseconds since 1970 UTC
    // Why the disk is never touched (a WSL 1 distribution, not a VHDX, damaged); empty when it
    // can be compacted.
    QString problem;

    // Which file was listed, to tell whether it changed before a step acts on it.
    std::uint64_t volume = 0;
    std::uint64_t fileIndex = 0;
    qint64 length = -1;
    qint64 mtimeMs = 0;

    bool compactable() const { return problem.isEmpty() && !path.isEmpty(); }
    // What compacting could give back, when the space used inside is known; else -1.
    qint64 reclaimableBytes() const {
        return usedBytes < 0 || sizeBytes < 0 ? -1 : std::max<qint64>(0, sizeBytes - usedBytes);
    }
    bool operator==(const VirtualDisk &) const = default;
};

// One kind of thing Docker's engine can prune, with what `docker system df` says it could free.
struct DockerCategory {
    QString id;    // "build-cache", "images", "containers", "volumes"
    QString label; // as the screen names it
    qint64 reclaimableBytes = 0;
    bool risky = false;    // data a user may still want; never ticked by default
    QStringList pruneArgs; // the docker command that prunes it
    bool operator==(const DockerCategory &) const = default;
};

} // namespace quenra
