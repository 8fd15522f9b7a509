#pragma once

#include <QDate>
#include <QWidget>

#include <cstdint>

class QVBoxLayout;

namespace quenra::ui {

class HomeScreen;
class StatCard;
class StatGrid;

// Destination 0: today's and lifetime totals, what the last scans found reclaimable, quick
// jumps to the main cleaners and the largest projects and hotspots found so far.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(HomeScreen *home, QWidget *parent = nullptr);

    StatGrid *statGrid() const { return m_grid; }

private:
    void refresh();

    HomeScreen *m_home;
    StatGrid *m_grid;
    StatCard *m_today, *m_lifetime, *m_reclaimable, *m_junk;
    QVBoxLayout *m_sections; // the projects and hotspots sections, made once
    // What the history figures last showed: the store's revision on that day.
    std::uint64_t m_shownRevision = 0;
    QDate m_shownDay;
};

// The four statistic cards: 4 columns above 900 pixels (cards 1.9 times as wide as high),
// 2 above 600 (1.8), else 1 (2.8).
class StatGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 16;
    explicit StatGrid(QWidget *parent = nullptr);

    void addCard(StatCard *card);
    static int columnsFor(int width);
    int columns() const { return columnsFor(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {900, heightForWidth(900)}; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QList<StatCard *> m_cards;
};

} // namespace quenra::ui
