/*
 * Samples system statistics periodically and keeps a limited history of them. The first sample is
 * fetched at once and the timer is created only after it has arrived, so a start takes effect in
 * two steps. The counter monitorStarts links the two.
 */
#include "hub/app_provider.h"

namespace quenra {

void AppProvider::startMonitor() {
    if (monitoring)
        return;
    monitoring = true;
    const quint64 start = ++monitorStarts;
    notify();
    _fetchStats([this, start] {
        // A stop (and maybe a new start) came while the first sample was taken.
        if (!monitoring || start != monitorStarts || monitorTimer)
            return;
        monitorTimer = new QTimer(this);
        monitorTimer->setInterval(kMonitorPeriodMs);
        connect(monitorTimer, &QTimer::timeout, this, [this] { _fetchStats(); });
        monitorTimer->start();
    });
}

void AppProvider::_fetchStats(std::function<void()> after) {
    runBlocking([this] { return monitorService.getStats(); },
                [this, after = std::move(after)](SystemStats stats) {
                    _takeStats(std::move(stats));
                    if (after)
                        after();
                });
}

void AppProvider::_takeStats(SystemStats stats) {
    // Copied here because the next line moves the sample into the history.
    currentStats = stats;
    statsHistory.push_back(std::move(stats));
    // Drops the oldest samples first, so the history never stays above kMonitorHistory entries.
    while (statsHistory.size() > kMonitorHistory)
        statsHistory.removeFirst();
    notify();
}

void AppProvider::stopMonitor() {
    // Deleting the timer ends its ticks, and deleting null is harmless when the first sample is
    // still pending.
    delete monitorTimer;
    monitorTimer = nullptr;
    monitoring = false;
    // Makes that pending start outdated, so its callback creates no timer.
    ++monitorStarts;
    notify();
}

} // namespace quenra
