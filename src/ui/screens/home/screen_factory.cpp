/*
 * Turns a destination's index into a newly made screen widget. makeScreen casts the index to a
 * Destination and switches on it; most screens need the hub alone, while those that also use
 * values kept by the home screen get home itself. An index that matches no case leaves the switch
 * and ends at the placeholder.
 */
#include "screens/home/screen_factory.h"

#include "kit/empty_state.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/devprojects/dev_projects_screen.h"
#include "screens/home/destination.h"
#include "screens/duplicates/duplicate_finder_screen.h"
#include "screens/emulators/emulator_screen.h"
#include "screens/fastscan/fast_scan_screen.h"
#include "screens/git/git_cleanup_screen.h"
#include "screens/history/history_screen.h"
#include "screens/home/home_screen.h"
#include "screens/laravel/laravel_screen.h"
#include "screens/largefiles/large_file_screen.h"
#include "screens/monitor/monitor_screen.h"
#include "screens/tunnel/premium_screen.h"
#include "screens/projects/projects_screen.h"
#include "screens/startup/startup_screen.h"
#include "screens/storage/storage_screen.h"
#include "screens/system/system_clean_screen.h"

namespace quenra::ui {

namespace {

// Stands in for a destination whose screen has not been built yet.
QWidget *placeholder(Destination destination) {
    const DestinationInfo &info = destinationInfo(destination);
    // Glyph and label come from the same table entry, so the page is headed by the destination it
    // was asked for.
    auto *empty =
        new EmptyState(info.glyph, info.label, QStringLiteral("This section is not available yet."));
    empty->setObjectName(QStringLiteral("placeholder"));
    return empty;
}

} // namespace

// Nothing is cached here: each call makes a new widget, so two calls with one index give two
// screens. home is dereferenced without a check and must not be null. LaravelScreen, for one, is
// made without a parent, so the caller has to place it under a widget or delete it.
QWidget *makeScreen(int index, HomeScreen *home) {
    // One destination per line.
    // clang-format off
    switch (Destination(index)) {
    case Destination::dashboard: return new DashboardScreen(home);
    case Destination::fastScan: return new FastScanScreen(home->hub());
    case Destination::flutter: return new ProjectsScreen(home->hub(), home);
    case Destination::laravel: return new LaravelScreen(home->hub());
    case Destination::devProjects: return new DevProjectsScreen(home->hub());
    case Destination::storage: return new StorageScreen(home->hub(), home);
    case Destination::systemClean: return new SystemCleanScreen(home->hub());
    case Destination::duplicates: return new DuplicateFinderScreen(home->hub());
    case Destination::largeFiles: return new LargeFileScreen(home->hub());
    case Destination::gitRepos: return new GitCleanupScreen(home->hub());
    case Destination::startup: return new StartupScreen(home->hub());
    case Destination::monitor: return new MonitorScreen(home->hub());
    case Destination::emulators: return new EmulatorScreen(home->hub());
    case Destination::history: return new HistoryScreen(home->hub());
    case Destination::premium: return new PremiumScreen(home);
    }
    // clang-format on
    return placeholder(Destination::dashboard);
}

} // namespace quenra::ui
