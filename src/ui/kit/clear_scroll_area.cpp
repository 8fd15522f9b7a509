/*
 * Builds a scroll area with a transparent background that resizes its content to the view.
 */
#include "kit/clear_scroll_area.h"

#include <QScrollArea>

namespace quenra::ui {

QScrollArea *makeClearScrollArea(QWidget *content, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area takes ownership of content from here on.
    scroll->setWidget(content);
    return scroll;
}

} // namespace quenra::ui
