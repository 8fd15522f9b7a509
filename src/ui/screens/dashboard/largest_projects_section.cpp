/*
 * Copies the hub's project list, sorts it by build size and shows the front of it as cards under a
 * title. The constructor refreshes once and hands HubRedraw the same refresh; that either updates
 * the cards in place or rebuilds them, depending on whether the paths still match in order.
 */
#include "screens/dashboard/largest_projects_section.h"

#include "hub/app_provider.h"
#include "kit/hub_redraw.h"
#include "kit/section_title.h"
#include "screens/projects/project_card.h"

#include <QVBoxLayout>

#include <algorithm>

namespace quenra::ui {

LargestProjectsSection::LargestProjectsSection(AppProvider *hub, QWidget *parent)
    : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("largestProjects"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_column->addWidget(new SectionTitle(QStringLiteral("Largest Projects (build size)"), this));
    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void LargestProjectsSection::refresh() {
    QList<FlutterProject> largest = m_hub->projects;
    // Stable, so projects of equal size keep the hub's order and their cards do not trade places.
    std::stable_sort(largest.begin(), largest.end(), [](const FlutterProject &a, const FlutterProject &b) {
        return a.buildSize > b.buildSize;
    });
    if (largest.size() > kShown)
        largest.resize(kShown);
    setVisible(!largest.isEmpty());

    // Given both end iterators, std::equal also fails on unlike lengths, so an added or vanished
    // project forces a rebuild.
    const bool samePaths = std::equal(
        largest.begin(), largest.end(), m_cards.begin(), m_cards.end(),
        [](const FlutterProject &p, const ProjectCard *card) { return card->project().path == p.path; });
    if (samePaths) {
        for (qsizetype i = 0; i < largest.size(); ++i)
            if (m_cards.at(i)->project().buildSize != largest.at(i).buildSize)
                m_cards.at(i)->setProject(largest.at(i));
        return;
    }
    // Deletion waits for the event loop, so the card is hidden at once.
    for (ProjectCard *card : std::as_const(m_cards)) {
        m_column->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (const FlutterProject &project : std::as_const(largest)) {
        auto *card = new ProjectCard(m_hub, project, this);
        m_column->addWidget(card);
        m_cards << card;
    }
}

} // namespace quenra::ui
