#pragma once

#include <QList>
#include <QString>

namespace quenra {

// One of the four folders a Laravel project can have emptied, as the screen shows it and the
// service knows it.
struct LaravelCleanItem {
    QString relativePath; // "storage/framework/cache", as the user sees it
    QString key;          // the name cleanFolder takes
    bool isSafe;          // SAFE when true, CAUTION when false
    QString description;

    // The fixed table, in display order.
    static const QList<LaravelCleanItem> &all();
    static const LaravelCleanItem *byRelativePath(const QString &relativePath);
    static const LaravelCleanItem *byKey(const QString &key);
};

} // namespace quenra
