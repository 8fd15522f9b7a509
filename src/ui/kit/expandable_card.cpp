/*
 * Stacks a header over a body and shows or hides the body when the header is clicked. The card
 * listens through an event filter, so the header can be a plain widget that knows nothing of the
 * card. Clicks and outside callers both go through setExpanded, which keeps the flag, the body and
 * the signal in step.
 */
#include "kit/expandable_card.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quenra::ui {

ExpandableCard::ExpandableCard(QWidget *header, QWidget *body, QWidget *parent)
    : Card(parent), m_header(header), m_body(body) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(body);
    body->setVisible(false);
    header->setCursor(Qt::PointingHandCursor);
    header->installEventFilter(this);
}

void ExpandableCard::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    emit expandedChanged(expanded);
}

bool ExpandableCard::eventFilter(QObject *watched, QEvent *event) {
    // Taking the press makes the header receive the release, even over a plain label.
    if (watched == m_header && event->type() == QEvent::MouseButtonPress)
        return true;
    // A release outside the header, after dragging off it, toggles nothing.
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        m_header->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        setExpanded(!m_expanded);
        return true;
    }
    return Card::eventFilter(watched, event);
}

} // namespace quenra::ui
