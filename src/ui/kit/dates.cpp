/*
 * Formats dates and times in one fixed locale and finds the entry for a calendar day in a list.
 */
#include "kit/dates.h"

#include <QLocale>

namespace quenra::ui {

namespace {
const QLocale &usEnglish() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

QString formatDay(const QDateTime &dateTime) {
    return usEnglish().toString(dateTime.date(), QStringLiteral("MMM d, yyyy"));
}

QString formatTime(const QDateTime &dateTime) {
    return usEnglish().toString(dateTime.time(), QStringLiteral("HH:mm"));
}

QString formatDayMonthYear(const QDateTime &dateTime) {
    return usEnglish().toString(dateTime.date(), QStringLiteral("dd MMM yyyy"));
}

// The first match wins. The result points into days, so it must not outlive that list or a change
// to it.
const DaySummary *findDay(const QList<DaySummary> &days, const QDate &date) {
    for (const DaySummary &day : days) {
        if (day.date.date() == date)
            return &day;
    }
    return nullptr;
}

} // namespace quenra::ui
