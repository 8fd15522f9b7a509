#pragma once

#include <QWidget>

class QStackedWidget;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CleanSummary;

class Badge;
class CardList;
class GradientButton;
class ScanControls;
class EmptyState;
class Label;
class LinearProgress;
class PathField;

// The Laravel destination: finds Laravel projects under a root and empties their four
// regenerable folders, one at a time or all at once. Results live in the hub; the screen keeps
// only its path text.
class LaravelScreen : public QWidget {
    Q_OBJECT
public:
    explicit LaravelScreen(AppProvider *hub, QWidget *parent = nullptr);
    ~LaravelScreen() override;

private:
    QWidget *buildHeader();
    QWidget *buildControls();
    QWidget *buildLegend();
    void redraw();
    void syncCards();

    AppProvider *m_hub;
    Badge *m_countBadge = nullptr;
    PathField *m_path = nullptr;
    ScanControls *m_controls = nullptr;
    LinearProgress *m_progress = nullptr;
    QStackedWidget *m_stack = nullptr;
    EmptyState *m_empty = nullptr;
    CleanSummary *m_cleanSummary = nullptr;
    Label *m_unreadable = nullptr;
    CardList *m_list = nullptr;
    quint64 m_cardsGeneration = 0;
};

} // namespace quenra::ui
