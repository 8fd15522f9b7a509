#include "kit/card_list.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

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
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CardList::growIfNearEnd);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CardList::growIfNearEnd);
}

void CardList::sync(qsizetype count, bool reset, const std::function<QWidget *(QWidget *)> &make) {
    if (reset || count < this->count()) {
        for (QWidget *card : m_cards)
            delete card;
        m_cards.clear();
        m_target = 0;
    }
    m_wanted = count;
    m_make = make;
    qsizetype target = kBatch;
    // Items that arrive while the end is in view get their cards at once; the first batch is
    // laid out before it is asked whether it fills the view.
    if (this->count() >= kBatch && nearEnd())
        target = this->count() + kBatch;
    makeUpTo(target);
}

bool CardList::scrolledNearEnd(const QScrollBar *bar) {
    return bar->value() >= bar->maximum() - bar->pageStep();
}

bool CardList::nearEnd() const {
    return count() < m_wanted && scrolledNearEnd(verticalScrollBar());
}

void CardList::growIfNearEnd() {
    if (m_continuing || !nearEnd())
        return;
    makeUpTo(std::min(m_wanted, count() + kBatch));
    emit grew();
}

void CardList::makeUpTo(qsizetype count) {
    m_target = std::min(std::max(m_target, count), m_wanted);
    // A few cards per turn of the event loop: making one costs its whole widget tree.
    for (qsizetype made = 0; this->count() < m_target && made < kStep; ++made) {
        QWidget *card = m_make(m_content);
        m_column->insertWidget(m_column->count() - 1, card);
        m_cards.push_back(card);
    }
    if (this->count() < m_target && !m_continuing) {
        m_continuing = true;
        QTimer::singleShot(0, this, [this] {
            m_continuing = false;
            makeUpTo(m_target);
            emit grew();
        });
    }
}

} // namespace quenra::ui
