/*
 * Reads the startup entries through runBlocking and passes list and error together to a second
 * step, which stores them unless a newer load has begun.
 */
#include "hub/app_provider.h"

namespace quenra {

namespace {

struct StartupLoad {
    QList<StartupEntry> entries;
    QString error;
};

} // namespace

void AppProvider::loadStartupEntries() {
    startupLoading = true;
    notify();
    const quint64 run = startupLoadRun.begin();
    runBlocking(
        [this] {
            StartupLoad load;
            // Turned into text so that the second step still runs and clears startupLoading.
            try {
                load.entries = startupService.getStartupEntries(&load.error);
            } catch (const std::exception &e) {
                load.error =
                    QStringLiteral("Reading startup entries failed: ") + QString::fromLocal8Bit(e.what());
            }
            return load;
        },
        [this, run](StartupLoad load) {
            // The newer load will clear startupLoading itself.
            if (!startupLoadRun.isCurrent(run))
                return;
            startupEntries = std::move(load.entries);
            startupLoadError = std::move(load.error);
            startupLoading = false;
            notify();
        });
}

} // namespace quenra
