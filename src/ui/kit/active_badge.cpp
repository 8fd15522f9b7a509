/*
 * Builds a badge that starts hidden and words its window of days, with lastDays supplying the
 * phrase that both the tooltip and the explanation embed.
 */
#include "kit/active_badge.h"

#include "projects/project_activity.h"
#include "theme.h"

namespace quenra::ui {

QString ActiveBadge::lastDays(int days) {
    // Only 1 takes the singular; 7 gives "the last 7 days".
    return days == 1 ? QStringLiteral("the last day") : QStringLiteral("the last %1 days").arg(days);
}

ActiveBadge::ActiveBadge(QWidget *parent)
    : Badge(QStringLiteral("active"), Palette::lightBlue, Palette::withOpacity(Palette::lightBlue, 0.15), 10,
            700, parent) {
    setObjectName(QStringLiteral("activeBadge"));
    // Gives the tooltip a window before a caller sets one.
    setDays(ProjectActivity::kDefaultDays);
    hide();
}

void ActiveBadge::setDays(int days) {
    setToolTip(tooltip(days));
}

QString ActiveBadge::tooltip(int days) {
    return QStringLiteral("Changed in %1: Clean All leaves it alone; its own Clean still cleans it").arg(lastDays(days));
}

QString ActiveBadge::explanation(int days) {
    return QStringLiteral("its sources changed in %1").arg(lastDays(days));
}

} // namespace quenra::ui
