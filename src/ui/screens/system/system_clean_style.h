/*
 * Maps a category or a safety level to the words, colour and icon shown for it, so that the tabs,
 * summary boxes, cards and the Clean All dialog agree.
 */
#pragma once

// How the System Clean screen presents categories and safety levels.

#include "kit/badge.h"
#include "system/clean_category.h"
#include "system/safety_level.h"
#include "theme.h"

#include <QColor>
#include <QString>

namespace quenra::ui {

// There are two labels because the tab may be worded more fully than the summary box:
// "Flutter/Dart" against "Flutter".
struct CategoryStyle {
    QString tabLabel;
    QString summaryLabel;
    QColor color;
    QString icon;
};

inline CategoryStyle categoryStyle(CleanCategory category) {
    // There is no default case, so compilers that check switches over enums can point out a
    // category without a style. A value outside the list falls through to empty texts and an
    // invalid colour.
    switch (category) {
    case CleanCategory::system:
        return {QStringLiteral("System"), QStringLiteral("System"), Palette::lightBlue,
                QStringLiteral("computer")};
    case CleanCategory::browser:
        return {QStringLiteral("Browser"), QStringLiteral("Browser"), Palette::reclaimable,
                QStringLiteral("public")};
    case CleanCategory::development:
        return {QStringLiteral("Dev Tools"), QStringLiteral("Dev Tools"), Palette::primary,
                QStringLiteral("code")};
    case CleanCategory::flutter:
        return {QStringLiteral("Flutter/Dart"), QStringLiteral("Flutter"), Palette::positive,
                QStringLiteral("flutter_dash")};
    }
    return {};
}

struct SafetyStyle {
    QString text;
    QColor color;
    QString icon;
};

// Chosen by the level's position: the further down the list, the stronger the warning.
inline SafetyStyle safetyStyle(SafetyLevel level) {
    // Depends on the enumerators running from safest to riskiest. A level appended after the third
    // also reads as RISKY, never as SAFE.
    const int position = int(level);
    if (position >= 2)
        return {QStringLiteral("RISKY"), Palette::softRed, QStringLiteral("warning")};
    if (position == 1)
        return {QStringLiteral("CAUTION"), Palette::reclaimable, QStringLiteral("info")};
    return {QStringLiteral("SAFE"), Palette::completed, QStringLiteral("check_circle")};
}

// A target's safety badge, its note under the pointer.
inline Badge *safetyBadge(SafetyLevel level, const QString &note, QWidget *parent) {
    const SafetyStyle safety = safetyStyle(level);
    auto *badge = Badge::tinted(safety.text, safety.color, 9, 700, 0.15, parent);
    badge->setIcon(safety.icon);
    badge->setToolTip(note);
    return badge;
}

} // namespace quenra::ui
