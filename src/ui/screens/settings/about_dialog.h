#pragma once

#include "kit/dark_dialog.h"

namespace quenra::ui {

// What Quenra is, its main features and its version; "Close" or a press outside closes it.
class AboutDialog : public DarkDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};

} // namespace quenra::ui
