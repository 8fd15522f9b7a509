#pragma once

#include "kit/card.h"

class QVBoxLayout;

namespace quenra::ui {

// A card whose header is always shown and whose body opens and closes when the header is
// pressed; it starts closed. Buttons inside the header keep their own presses.
class ExpandableCard : public Card {
    Q_OBJECT
public:
    ExpandableCard(QWidget *header, QWidget *body, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget *header() const { return m_header; }
    QWidget *body() const { return m_body; }

signals:
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_header;
    QWidget *m_body;
    bool m_expanded = false;
};

} // namespace quenra::ui
