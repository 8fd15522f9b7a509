#pragma once

#include "kit/card.h"
#include "projects/flutter_project.h"

class QStackedWidget;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class ActiveBadge;
class Badge;
class ElidedLabel;
class Label;
class SmallButton;

enum class ProjectStatus { cleaning, cleaned, failed, hasBuildOutput, nothingToClean };

// A project's clean status as the hub's maps and its build size give it, in this order.
ProjectStatus projectStatus(const AppProvider &hub, const FlutterProject &project);

// One project row: status dot, mascot tile, name and path (a click copies the path), build
// size pill and the action area (spinner, "Done" or "Clean"). Follows the hub by itself;
// the owner hands in the project record when it changes.
class ProjectCard : public Card {
    Q_OBJECT
public:
    ProjectCard(AppProvider *hub, const FlutterProject &project, QWidget *parent = nullptr);
    const FlutterProject &project() const { return m_project; }
    void setProject(const FlutterProject &project);
    ProjectStatus status() const { return m_status; }
    QString pillText() const;
    QColor dotColor() const;

private:
    void refresh();

    AppProvider *m_hub;
    FlutterProject m_project;
    ProjectStatus m_status = ProjectStatus::nothingToClean;
    QWidget *m_dot;
    ElidedLabel *m_name;
    ActiveBadge *m_active;
    ElidedLabel *m_path;
    ElidedLabel *m_failure;
    Badge *m_pill;
    QStackedWidget *m_action;
    SmallButton *m_clean;
};

} // namespace quenra::ui
