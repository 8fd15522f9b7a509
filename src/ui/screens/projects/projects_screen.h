#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CleanSummary;

class EmptyState;
class GradientButton;
class HomeScreen;
class OutlineButton;
class PathField;
class ProjectCard;
class StatusBar;
class Label;

// The Flutter destination: root folder, Scan / Stop, "Clean All", the sort toggle, the scan
// summary and one card per project in display order.
class ProjectsScreen : public QWidget {
    Q_OBJECT
public:
    ProjectsScreen(AppProvider *hub, HomeScreen *home, QWidget *parent = nullptr);
    // The cards in the order shown.
    QList<ProjectCard *> cards() const;

private:
    void refresh();
    // Cleans what Clean All takes and says how many active projects it passed by.
    void cleanAll();

    AppProvider *m_hub;
    PathField *m_path;
    CleanSummary *m_cleanSummary;
    GradientButton *m_scan;
    GradientButton *m_stop;
    OutlineButton *m_cleanAll;
    OutlineButton *m_sort;
    StatusBar *m_status;
    Label *m_unreadable;
    QStackedWidget *m_body;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    EmptyState *m_ready;
    EmptyState *m_none;
    QHash<QString, ProjectCard *> m_cards;
    // The order last laid out by a sort, kept while only sizes change.
    QStringList m_order;
    bool m_orderBySize = true;
    qsizetype m_shown = 0; // projects in display order that have a card
};

} // namespace quenra::ui
