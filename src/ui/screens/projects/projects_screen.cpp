#include "screens/projects/projects_screen.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/card_list.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/focus_keeper.h"
#include "kit/hub_redraw.h"
#include "kit/outline_button.h"
#include "kit/page_header.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/toast.h"
#include "screens/home/home_screen.h"
#include "screens/projects/project_card.h"
#include "screens/projects/status_bar.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {
const QColor kSortColor{0xFF00D4AA};
}

ProjectsScreen::ProjectsScreen(AppProvider *hub, HomeScreen *home, QWidget *parent)
    : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("projectsScreen"));

    auto *header = new PageHeader(QStringLiteral("Flutter Projects"),
                                  QStringLiteral("Scan your machine and clean build artifacts in one click"),
                                  QStringLiteral("flutter_dash"), this);

    m_path = new PathField(QString(), QStringLiteral("Root directory to scan..."),
                           QStringLiteral("Select root directory"), this);
    m_path->setObjectName(QStringLiteral("projectPathField"));
    if (home)
        home->keepProjectPath(m_path);
    else
        m_path->setText(AppProvider::defaultScanPath());

    m_scan = new GradientButton(
        QStringLiteral("Scan"), QStringLiteral("search"),
        [this] {
            if (const auto root = m_path->takeRoot())
                m_hub->startProjectScan(*root);
        },
        this);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    m_path->setSubmitButton(m_scan);
    m_stop = new GradientButton(
        QStringLiteral("Scanning..."), QStringLiteral("stop"), [this] { m_hub->stopProjectScan(); }, this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_cleanAll = new OutlineButton(
        QStringLiteral("Clean All"), QStringLiteral("cleaning_services"), Palette::reclaimable,
        [this] { cleanAll(); }, this);
    m_cleanAll->setObjectName(QStringLiteral("cleanAllButton"));
    m_sort = new OutlineButton(
        QStringLiteral("Sort: Size"), QStringLiteral("sort"), kSortColor, [this] { m_hub->toggleSort(); },
        this);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    controls->addWidget(m_path, 1);
    controls->addWidget(m_scan);
    controls->addWidget(m_stop);
    controls->addWidget(m_cleanAll);
    controls->addWidget(m_sort);

    m_status = new StatusBar(home ? home->pulseAnimation() : nullptr, this);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("projectList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(10);
    m_listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    // Cards for the first projects only, more as the list is scrolled towards its end.
    const auto more = [this, scroll] {
        if (m_shown < m_hub->projects.size() && CardList::scrolledNearEnd(scroll->verticalScrollBar())) {
            m_shown += CardList::kBatch;
            refresh();
        }
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_list);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #projectList { background: transparent; }"));

    m_ready = new EmptyState(QStringLiteral("flutter_dash"), QStringLiteral("Ready to scan"),
                             QStringLiteral("Enter a directory path and press Scan"));
    m_ready->setObjectName(QStringLiteral("readyState"));
    m_none = new EmptyState(QStringLiteral("flutter_dash"), QStringLiteral("No Flutter projects found"),
                            QStringLiteral("Try a different root directory"));
    m_none->setObjectName(QStringLiteral("noneState"));
    m_body = new QStackedWidget(this);
    m_body->addWidget(scroll);
    m_body->addWidget(m_ready);
    m_body->addWidget(m_none);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(16);
    column->addWidget(header);
    column->addLayout(controls);
    column->addWidget(m_status);
    column->addWidget(m_body, 1);

    m_shown = CardList::kBatch;
    FocusKeeper::setHome(this, {m_stop, m_scan});
    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void ProjectsScreen::cleanAll() {
    m_hub->cleanAll();
    const int skipped = m_hub->lastCleanAllSkipped;
    if (skipped > 0)
        Toast::show(this,
                    countOf(skipped, QStringLiteral("active project"), QStringLiteral("active projects")) +
                        QStringLiteral(" skipped"),
                    Palette::primary);
}

QList<ProjectCard *> ProjectsScreen::cards() const {
    QList<ProjectCard *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *card = qobject_cast<ProjectCard *>(m_listLayout->itemAt(i)->widget()))
            out << card;
    return out;
}

void ProjectsScreen::refresh() {
    const ScanState state = m_hub->projectScanState;
    const bool scanning = state == ScanState::scanning;
    const bool any = !m_hub->projects.isEmpty();

    m_scan->setVisible(!scanning);
    m_stop->setVisible(scanning);
    m_cleanAll->setVisible(any);
    m_sort->setVisible(any);
    m_sort->setLabel(m_hub->sortBySize ? QStringLiteral("Sort: Size") : QStringLiteral("Sort: Name"));

    // A root that is no folder has only its error to show, never a "Scan complete".
    m_status->setVisible(state != ScanState::idle && m_hub->projectRootError.isEmpty());
    m_status->set(scanning, int(m_hub->projects.size()), formatBytes(m_hub->totalReclaimable()));

    m_none->setProblem(m_hub->projectRootError);
    if (any || scanning)
        m_body->setCurrentIndex(0);
    else
        m_body->setCurrentWidget(state == ScanState::idle ? static_cast<QWidget *>(m_ready) : m_none);

    // Cards are kept per path and updated in place; only the order is laid out again. A clean
    // changes a size but not the order: the card stays under the pointer until the next scan
    // or sort.
    QList<FlutterProject> sorted = m_hub->sortedProjects();
    QStringList paths;
    for (const FlutterProject &project : std::as_const(sorted))
        paths << project.path;
    const bool sameList =
        !scanning && m_hub->sortBySize == m_orderBySize &&
        QSet<QString>(paths.cbegin(), paths.cend()) == QSet<QString>(m_order.cbegin(), m_order.cend());
    if (sameList) {
        // Each place looked up once: searching the list in every comparison made the end of a
        // long scan cost the square of the projects.
        QHash<QString, qsizetype> place;
        place.reserve(m_order.size());
        for (qsizetype i = 0; i < m_order.size(); ++i)
            place.insert(m_order[i], i);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&place](const FlutterProject &a, const FlutterProject &b) {
                             return place.value(a.path) < place.value(b.path);
                         });
    } else {
        m_order = paths;
        m_orderBySize = m_hub->sortBySize;
    }
    if (m_hub->projects.isEmpty())
        m_shown = CardList::kBatch;
    QSet<QString> present;
    QList<ProjectCard *> order;
    for (const FlutterProject &project : sorted) {
        if (order.size() >= m_shown)
            break;
        present.insert(project.path);
        ProjectCard *&card = m_cards[project.path];
        if (!card)
            card = new ProjectCard(m_hub, project, m_list);
        else if (card->project().buildSize != project.buildSize || card->project().name != project.name)
            card->setProject(project);
        order << card;
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!present.contains(it.key())) {
            m_listLayout->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    if (cards() != order) {
        for (ProjectCard *card : order)
            m_listLayout->removeWidget(card);
        for (qsizetype i = 0; i < order.size(); ++i)
            m_listLayout->insertWidget(int(i), order.at(i));
    }
}

} // namespace quenra::ui
