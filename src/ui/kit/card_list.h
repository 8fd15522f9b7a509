#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace quenra::ui {

// A scrolling column of cards, one per item of a hub list that only grows between scans.
// Cards stay in place between redraws, so their open or closed state survives.
class CardList : public QScrollArea {
    Q_OBJECT
public:
    explicit CardList(QWidget *parent = nullptr);

    // Drops every card when reset is true, then makes cards until there are count of them.
    void sync(qsizetype count, bool reset, const std::function<QWidget *(QWidget *parent)> &make);
    qsizetype count() const { return qsizetype(m_cards.size()); }
    QWidget *cardAt(qsizetype index) const { return m_cards.at(std::size_t(index)); }

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
    std::vector<QWidget *> m_cards;
};

} // namespace quenra::ui
