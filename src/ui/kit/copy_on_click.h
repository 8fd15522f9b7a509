#pragma once

#include <QString>

class QWidget;

namespace quenra::ui {

// A click on widget puts text on the clipboard, without any message; the pointer shows a hand.
void copyOnClick(QWidget *widget, const QString &text);

} // namespace quenra::ui
