#pragma once

#include "hub/clean_tally.h"
#include "kit/label.h"

namespace quenra::ui {

// The one line a screen ends its cleans with: "Freed X from N items · M failed". Hidden until
// something was cleaned or failed; amber when anything failed.
class CleanSummary : public Label {
    Q_OBJECT
public:
    explicit CleanSummary(QWidget *parent = nullptr);

    void setTally(const CleanTally &tally);
};

} // namespace quenra::ui
