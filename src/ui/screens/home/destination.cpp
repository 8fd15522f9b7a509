/*
 * Holds the label, glyph and optional accent of each sidebar destination in one fixed table,
 * looked up by the enum's value.
 */
#include "screens/home/destination.h"

#include "theme.h"

#include <array>

namespace quenra::ui {

// The reference points into a static table built on the first call, so callers may keep it.
const DestinationInfo &destinationInfo(Destination destination) {
    // Entries must follow the enum's order, as nothing else ties them together:
    // Destination::flutter is 2 and picks the third entry. Too many entries fail to compile, but a
    // missing one leaves an empty entry at the end.
    static const std::array<DestinationInfo, destinationCount> table{{
        {QStringLiteral("Dashboard"), QStringLiteral("dashboard"), std::nullopt},
        {QStringLiteral("Fast Scan"), QStringLiteral("bolt"), std::nullopt},
        {QStringLiteral("Flutter"), QStringLiteral("flutter_dash"), Palette::blue},
        {QStringLiteral("Laravel"), QStringLiteral("php"), std::nullopt},
        {QStringLiteral("Dev Projects"), QStringLiteral("folder_special"), std::nullopt},
        {QStringLiteral("Storage"), QStringLiteral("storage"), std::nullopt},
        {QStringLiteral("System Clean"), QStringLiteral("delete_sweep"), std::nullopt},
        {QStringLiteral("Duplicates"), QStringLiteral("file_copy"), std::nullopt},
        {QStringLiteral("Large Files"), QStringLiteral("search"), std::nullopt},
        {QStringLiteral("Git Repos"), QStringLiteral("merge_type"), std::nullopt},
        {QStringLiteral("Startup"), QStringLiteral("rocket_launch"), std::nullopt},
        {QStringLiteral("Monitor"), QStringLiteral("monitor_heart"), std::nullopt},
        {QStringLiteral("Emulators"), QStringLiteral("phone_android"), std::nullopt},
        {QStringLiteral("History"), QStringLiteral("history"), std::nullopt},
        {QStringLiteral("Premium"), QStringLiteral("workspace_premium"), Palette::premium},
    }};
    // There is no range check; the value must be below destinationCount.
    return table[std::size_t(destination)];
}

} // namespace quenra::ui
