#pragma once

#include <QString>

namespace quenra {

// One Laravel project found by a scan, with its four cleanable folders measured once.
struct LaravelProject {
    QString name; // last component of the project folder
    QString path; // the folder holding artisan and composer.json
    qint64 vendorSize = 0;
    qint64 nodeModulesSize = 0;
    qint64 storageCacheSize = 0;
    qint64 bootstrapCacheSize = 0;
    bool active = false; // its sources changed within the active-project window

    qint64 totalReclaimable() const {
        return vendorSize + nodeModulesSize + storageCacheSize + bootstrapCacheSize;
    }
    // The scan-time size of the folder at relativePath ("vendor", ...); 0 for any other.
    qint64 sizeFor(const QString &relativePath) const;
};

} // namespace quenra
