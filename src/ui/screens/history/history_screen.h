#pragma once

#include <QDate>
#include <QWidget>

#include <cstdint>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QStackedWidget;
class QTreeView;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class HistoryDayModel;
class Label;

// What has been cleaned: today's and the lifetime totals, the best day, today's cleans as a
// strip of cards and every day as an expandable row. Re-reads the store after every hub
// notification.
class HistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit HistoryScreen(AppProvider *hub, QWidget *parent = nullptr);

    HistoryDayModel *dayModel() const { return m_days; }
    QTreeView *dayView() const { return m_dayView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    AppProvider *m_hub;
    Label *m_subtitle;
    Label *m_todayValue, *m_todayCaption, *m_todayInBin;
    Label *m_lifetimeValue, *m_lifetimeCaption, *m_lifetimeInBin;
    Label *m_bestValue, *m_bestCaption;
    QWidget *m_todaySection;
    QWidget *m_binSection; // records whose items the Recycle Bin still holds
    QVBoxLayout *m_binRows;
    Label *m_binProblem; // what the last Restore could not do
    QHBoxLayout *m_todayRow;
    QStackedWidget *m_dayStack;
    QScrollArea *m_scroll; // the whole page
    QTreeView *m_dayView;
    HistoryDayModel *m_days;
    // What the screen last showed: the store's revision on that day.
    std::uint64_t m_shownRevision = 0;
    QDate m_shownDay;
};

} // namespace quenra::ui
