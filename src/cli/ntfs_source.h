#pragma once

// A drive's or an image's file table read for a verb (ntfs, and hotspots and large with
// --from-ntfs), with the paths the verbs print.

#include "fs/ntfs/volume_table.h"

#include <QString>

namespace quenra::cli {

struct NtfsSource {
    fs::ntfs::VolumeTable table;
    QString root;    // "C:" for a drive; empty for an image, whose paths start at "/"
    QChar separator; // '\\' for a drive, '/' for an image
};

// Reads the whole table; throws CliError (2: not a drive or a file; 1: it cannot be read).
void readNtfsSource(const QString &source, NtfsSource &out);
// The folder a path names inside the table ("C:\Users", "/Users"); throws a usage error if none.
std::uint32_t ntfsFolder(const NtfsSource &source, const QString &path);

} // namespace quenra::cli
