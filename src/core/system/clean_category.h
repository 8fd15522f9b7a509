#pragma once

#include <QString>

#include <array>

namespace quenra {

// The group a system clean target belongs to, in the order the screen shows them.
enum class CleanCategory { system, browser, development, flutter };

inline constexpr std::array<CleanCategory, 4> kCleanCategories{
    CleanCategory::system, CleanCategory::browser, CleanCategory::development, CleanCategory::flutter};

inline QString cleanCategoryName(CleanCategory category) {
    switch (category) {
    case CleanCategory::system:
        return QStringLiteral("system");
    case CleanCategory::browser:
        return QStringLiteral("browser");
    case CleanCategory::development:
        return QStringLiteral("development");
    case CleanCategory::flutter:
        return QStringLiteral("flutter");
    }
    return {};
}

} // namespace quenra
