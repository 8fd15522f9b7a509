/*
 * Sets up a small label with fixed text, tint and tooltip that starts hidden, so its owner has to
 * show it.
 */
#include "kit/active_badge.h"

#include "theme.h"

namespace quenra::ui {

ActiveBadge::ActiveBadge(QWidget *parent)
    : Badge(QStringLiteral("active"), Palette::lightBlue, Palette::withOpacity(Palette::lightBlue, 0.15), 10,
            700, parent) {
    setObjectName(QStringLiteral("activeBadge"));
    setToolTip(QStringLiteral("Its sources changed lately: cleaning everything at once passes it by"));
    hide();
}

} // namespace quenra::ui
