#pragma once

// The direct entries of one folder, for services that look at a folder's top level only.

#include "fs/walker.h"

#include <QList>
#include <QString>

namespace quenra::fs {

struct DirectEntry {
    QString path; // full path, native separators
    QString name; // final name
    EntryKind kind;
};

struct DirectListing {
    QList<DirectEntry> entries; // in the order the listing delivered them
    bool listed = true;         // false when the folder (or part of it) could not be read
};

// Lists folder without descending and without following links.
DirectListing listDirect(const QString &folder);

} // namespace quenra::fs
