#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace quenra::ui {

// The sidebar's destinations, in its order; the value is the selected index.
enum class Destination {
    dashboard,
    fastScan,
    flutter,
    laravel,
    devProjects,
    storage,
    systemClean,
    duplicates,
    largeFiles,
    gitRepos,
    startup,
    monitor,
    emulators,
    history,
    premium,
};
inline constexpr int destinationCount = int(Destination::premium) + 1;

struct DestinationInfo {
    QString label; // also the sidebar tooltip
    QString glyph;
    std::optional<QColor> accent; // none: the default accent
};

const DestinationInfo &destinationInfo(Destination destination);

} // namespace quenra::ui
