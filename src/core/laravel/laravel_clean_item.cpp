/*
 * Holds the fixed table of folders to empty and finds entries in it by relative path or by key.
 * The table is built at the first call of all() and lasts until the program ends, so the returned
 * pointers stay valid and are not the caller's to delete.
 */
#include "laravel/laravel_clean_item.h"

namespace quenra {

const QList<LaravelCleanItem> &LaravelCleanItem::all() {
    // LaravelProject::sizeFor and LaravelScannerService::measure pair these entries with their
    // sizes by position, so a change of order or number must be made there too.
    static const QList<LaravelCleanItem> items{
        {QStringLiteral("vendor"), QStringLiteral("vendor"), true,
         QStringLiteral("SAFE: All Composer dependencies. Run \"composer install\" to restore. Your "
                        "code and .env are NOT affected.")},
        {QStringLiteral("node_modules"), QStringLiteral("node_modules"), true,
         QStringLiteral("SAFE: All npm/yarn dependencies. Run \"npm install\" to restore. No source "
                        "code is affected.")},
        {QStringLiteral("storage/framework/cache"), QStringLiteral("storage_cache"), true,
         QStringLiteral("SAFE: Laravel cache files. Use \"php artisan cache:clear\" for the same "
                        "effect. Auto-regenerated.")},
        {QStringLiteral("bootstrap/cache"), QStringLiteral("bootstrap_cache"), false,
         QStringLiteral("CAUTION: Contains compiled config, routes, services. Run \"php artisan "
                        "optimize\" to rebuild. App won't start without these files being "
                        "regenerated.")},
    };
    return items;
}

// Matches the whole text, case and forward slashes included; anything else gives null.
const LaravelCleanItem *LaravelCleanItem::byRelativePath(const QString &relativePath) {
    for (const LaravelCleanItem &item : all()) {
        if (item.relativePath == relativePath)
            return &item;
    }
    return nullptr;
}

const LaravelCleanItem *LaravelCleanItem::byKey(const QString &key) {
    for (const LaravelCleanItem &item : all()) {
        if (item.key == key)
            return &item;
    }
    return nullptr;
}

} // namespace quenra
