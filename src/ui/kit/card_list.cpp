#include "kit/card_list.h"

#include <QVBoxLayout>

namespace quenra::ui {

CardList::CardList(QWidget *parent) : QScrollArea(parent), m_content(new QWidget(this)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("cardListContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 4, 0);
    m_column->setSpacing(10);
    m_column->addStretch(1);
    setWidget(m_content);
}

void CardList::sync(qsizetype count, bool reset, const std::function<QWidget *(QWidget *)> &make) {
    if (reset || count < this->count()) {
        for (QWidget *card : m_cards)
            delete card;
        m_cards.clear();
    }
    while (this->count() < count) {
        QWidget *card = make(m_content);
        m_column->insertWidget(m_column->count() - 1, card);
        m_cards.push_back(card);
    }
}

} // namespace quenra::ui
