#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace quenra {
class AppProvider;
struct ArtefactProject;
} // namespace quenra

namespace quenra::ui {

class CleanSummary;

class Badge;
class CardList;
class ElidedLabel;
class EmptyState;
class FilterChip;
class LinearProgress;
class OutlineButton;
class ScreenHeader;
class PathField;
class ScanControls;

// The Dev Projects destination: projects of every kind under a root, with their build output
// and dependencies, cleaned one project at a time or all at once. Results live in the hub; the
// screen keeps its path, its kind filter and its order.
class DevProjectsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DevProjectsScreen(AppProvider *hub, QWidget *parent = nullptr);
    ~DevProjectsScreen() override;

private:
    void redraw();
    void syncChips();
    void syncCards();
    void confirmCleanAll();
    QList<ArtefactProject> shown() const;

    AppProvider *m_hub;
    ScreenHeader *m_header = nullptr;
    CleanSummary *m_cleanSummary = nullptr;
    PathField *m_path = nullptr;
    ScanControls *m_controls = nullptr;
    OutlineButton *m_sort = nullptr;
    OutlineButton *m_cleanAll = nullptr;
    LinearProgress *m_progress = nullptr;
    ElidedLabel *m_walking = nullptr;
    QWidget *m_chipRow = nullptr;
    std::vector<FilterChip *> m_chips; // "All" first, then one per kind of the table
    QStackedWidget *m_stack = nullptr;
    EmptyState *m_empty = nullptr;
    CardList *m_list = nullptr;
    QString m_kind;          // the chosen chip's kind; empty for all
    bool m_bySize = true;    // else by last change, newest first
    QStringList m_shownKeys; // the cards' projects, in order, as last drawn
    quint64 m_generation = 0;
};

} // namespace quenra::ui
