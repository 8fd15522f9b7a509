#pragma once

#include "store/clean_record.h"

#include <QDateTime>
#include <QString>

namespace quenra {

// A Flutter project found by a scan.
struct FlutterProject {
    QString name;           // final name of the project folder
    QString path;           // the project folder, as the walk reported it
    qint64 buildSize = 0;   // bytes in its "build" folder; 0 when there is none or after a clean
    QDateTime lastModified; // of its pubspec.yaml, local time
    bool active = false;    // its sources changed within the active-project window

    QString buildSizeFormatted() const;
    // {"name", "path", "buildSize", "lastModified"} with a local ISO date to the second.
    Json toJson() const;
};

} // namespace quenra
