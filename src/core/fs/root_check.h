#pragma once

#include <QString>

namespace quenra::fs {

// Why a scan cannot start at root: "Folder not found: X" or "Not a folder: X"; empty when root
// is an existing folder. Every scan that takes a root says this instead of finding nothing.
QString rootProblem(const QString &root);

// Whether path is an existing folder (a link to one counts), whatever bytes its name holds.
bool isFolder(const QString &path);

} // namespace quenra::fs
