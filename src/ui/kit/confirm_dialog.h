#pragma once

#include "kit/dark_dialog.h"

#include <QColor>

namespace quenra::ui {

// A question before something that cannot be undone: title, message, "Cancel" and a confirm
// action in its own colour.
class ConfirmDialog : public DarkDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel,
                  const QColor &confirmColor, QWidget *parent = nullptr);

    // Shows the dialog and waits; true when the user confirmed.
    static bool ask(QWidget *parent, const QString &title, const QString &message,
                    const QString &confirmLabel, const QColor &confirmColor);
};

} // namespace quenra::ui
