/*
 * Finds a folder's size by its position in the table of clean items.
 */
#include "laravel/laravel_project.h"

#include "laravel/laravel_clean_item.h"

namespace quenra {

qint64 LaravelProject::sizeFor(const QString &relativePath) const {
    const QList<LaravelCleanItem> &items = LaravelCleanItem::all();
    // Must keep the table's order, or a path would get another folder's size.
    const qint64 sizes[] = {vendorSize, nodeModulesSize, storageCacheSize, bootstrapCacheSize};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).relativePath == relativePath)
            return sizes[i];
    }
    return 0;
}

} // namespace quenra
