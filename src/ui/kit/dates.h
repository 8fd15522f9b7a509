#pragma once

#include "store/clean_record.h"

#include <QDateTime>
#include <QString>

namespace quenra::ui {

// Dates as the screens show them, always in the en_US forms whatever the system locale:
// a day as "Mar 7, 2025", a time of day as "09:05".
QString formatDay(const QDateTime &dateTime);
QString formatTime(const QDateTime &dateTime);
// A day with the month's short name between, as "05 Mar 2024".
QString formatDayMonthYear(const QDateTime &dateTime);

// The summary of that calendar day among days; nullptr when nothing was cleaned then.
const DaySummary *findDay(const QList<DaySummary> &days, const QDate &date);

} // namespace quenra::ui
