#pragma once

#include "kit/badge.h"

namespace quenra::ui {

// The "active" mark of a project whose sources changed lately: Clean All passes it by, its own
// Clean still cleans it. Hidden until shown for such a project.
class ActiveBadge : public Badge {
    Q_OBJECT
public:
    explicit ActiveBadge(QWidget *parent = nullptr);
};

} // namespace quenra::ui
