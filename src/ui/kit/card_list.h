#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

class QScrollBar;
class QVBoxLayout;

namespace quenra::ui {

// A scrolling column of cards, one per item of a hub list that only grows between scans.
// Cards stay in place between redraws, so their open or closed state survives. Cards are made
// a batch at a time, as the column is scrolled near its end: a list of thousands of items costs
// the cards the user has come to, not a widget tree per item laid out on every change.
class CardList : public QScrollArea {
    Q_OBJECT
public:
    static constexpr qsizetype kBatch = 20;
    static constexpr qsizetype kStep = 5; // cards made in one turn of the event loop

    explicit CardList(QWidget *parent = nullptr);

    // Drops every card when reset is true; then there are cards for the first items up to count,
    // at least one batch of them, more once the user has scrolled that far.
    void sync(qsizetype count, bool reset, const std::function<QWidget *(QWidget *parent)> &make);
    qsizetype count() const { return qsizetype(m_cards.size()); }
    // Within a page of the end of what bar scrolls, or all of it in view: time for more cards.
    static bool scrolledNearEnd(const QScrollBar *bar);
    QWidget *cardAt(qsizetype index) const { return m_cards.at(std::size_t(index)); }

signals:
    // More cards were made after the last sync (the column was scrolled near its end, or a batch
    // was being made a few cards per turn); they need filling.
    void grew();

private:
    bool nearEnd() const;
    void growIfNearEnd();
    void makeUpTo(qsizetype count);

    QWidget *m_content;
    QVBoxLayout *m_column;
    std::vector<QWidget *> m_cards;
    qsizetype m_wanted = 0; // items in the list
    qsizetype m_target = 0; // cards to be made, a few per turn
    bool m_continuing = false;
    std::function<QWidget *(QWidget *parent)> m_make;
};

} // namespace quenra::ui
