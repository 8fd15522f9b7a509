#pragma once

#include "kit/badge.h"

namespace quenra::ui {

// The "active" mark of a project whose sources changed lately: Clean All passes it by, its own
// Clean still cleans it. Hidden until shown for such a project.
class ActiveBadge : public Badge {
    Q_OBJECT
public:
    explicit ActiveBadge(QWidget *parent = nullptr);
    // The window the mark stands for, in days (the setting); the tooltip says it.
    void setDays(int days);

    // "Changed in the last 7 days: Clean All leaves it alone; its own Clean still cleans it"
    static QString tooltip(int days);
    // "its sources changed in the last 7 days"
    static QString explanation(int days);
    // "the last 7 days", "the last day"
    static QString lastDays(int days);
};

} // namespace quenra::ui
