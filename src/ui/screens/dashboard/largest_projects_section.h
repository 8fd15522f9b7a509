#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class ProjectCard;

// The dashboard's "Largest Projects (build size)": cards of the five projects with the most
// build output, largest first. Hidden while no project is known.
class LargestProjectsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShown = 5;
    explicit LargestProjectsSection(AppProvider *hub, QWidget *parent = nullptr);
    QList<ProjectCard *> cards() const { return m_cards; }

private:
    void refresh();

    AppProvider *m_hub;
    QVBoxLayout *m_column;
    QList<ProjectCard *> m_cards;
};

} // namespace quenra::ui
