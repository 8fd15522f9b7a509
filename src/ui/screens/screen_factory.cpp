/*
 * Maps a destination index to a newly created widget. Emulators, history and premium get screens
 * of their own, and the other destinations share one kind of empty-state page.
 */
#include "screens/screen_factory.h"

#include "kit/empty_state.h"
#include "screens/destination.h"
#include "screens/emulator_screen.h"
#include "screens/history_screen.h"
#include "screens/home_screen.h"
#include "screens/premium_screen.h"

namespace quenra::ui {

namespace {

// Stands in for a destination whose screen has not been built yet.
QWidget *placeholder(Destination destination) {
    // Glyph and title come from the destination's own entry, so the page needs no text per
    // destination. It is created without a parent, so the caller has to take it over.
    const DestinationInfo &info = destinationInfo(destination);
    auto *empty =
        new EmptyState(info.glyph, info.label, QStringLiteral("This section is not available yet."));
    empty->setObjectName(QStringLiteral("placeholder"));
    return empty;
}

} // namespace

QWidget *makeScreen(int index, HomeScreen *home) {
    // One destination per line.
    // clang-format off
    switch (Destination(index)) {
    case Destination::dashboard: return placeholder(Destination::dashboard);
    case Destination::fastScan: return placeholder(Destination::fastScan);
    case Destination::flutter: return placeholder(Destination::flutter);
    case Destination::laravel: return placeholder(Destination::laravel);
    case Destination::storage: return placeholder(Destination::storage);
    case Destination::systemClean: return placeholder(Destination::systemClean);
    case Destination::duplicates: return placeholder(Destination::duplicates);
    case Destination::largeFiles: return placeholder(Destination::largeFiles);
    case Destination::gitRepos: return placeholder(Destination::gitRepos);
    case Destination::startup: return placeholder(Destination::startup);
    case Destination::monitor: return placeholder(Destination::monitor);
    // The hub is reached through the home screen, so home must not be null here.
    case Destination::emulators: return new EmulatorScreen(home->hub());
    case Destination::history: return new HistoryScreen(home->hub());
    // This screen is given the home screen itself rather than just its hub.
    case Destination::premium: return new PremiumScreen(home);
    }
    // clang-format on
    return placeholder(Destination::dashboard);
}

} // namespace quenra::ui
