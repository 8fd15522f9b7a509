#pragma once

#include <QWidget>

class QStackedWidget;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CleanSummary;

class CardList;
class GradientButton;
class ScanControls;
class Label;
class LinearProgress;
class PathField;
class ToggleSwitch;

// The Git Repos destination: finds repositories under a root, shows the size of their .git
// folders and runs git gc on one or all of them. Results live in the hub; the screen keeps
// only its path text and the Aggressive switch.
class GitCleanupScreen : public QWidget {
    Q_OBJECT
public:
    explicit GitCleanupScreen(AppProvider *hub, QWidget *parent = nullptr);
    ~GitCleanupScreen() override;

    bool aggressive() const { return _aggressive; }

private:
    QWidget *buildHeader();
    QWidget *buildControls();
    QWidget *buildBanner();
    void redraw();
    void syncCards();

    AppProvider *m_hub;
    bool _aggressive = false;
    PathField *m_path = nullptr;
    ToggleSwitch *m_switch = nullptr;
    Label *m_status = nullptr;
    CleanSummary *m_cleanSummary = nullptr;
    Label *m_unreadable = nullptr;
    QWidget *m_savedBadge = nullptr;
    Label *m_savedText = nullptr;
    ScanControls *m_controls = nullptr;
    GradientButton *m_gcAll = nullptr;
    LinearProgress *m_progress = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    CardList *m_list = nullptr;
    quint64 m_cardsGeneration = 0;
    int m_emptyKind = -1;
};

} // namespace quenra::ui
