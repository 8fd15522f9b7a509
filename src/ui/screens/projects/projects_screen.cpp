/*
 * Shows the projects the hub has found and passes the user's scan, stop, sort and clean requests
 * back to it. The hub holds the data; the screen keeps the cards by path, the order last laid out
 * and how many projects may have a card. A button calls the hub, the redraw hook runs refresh(),
 * and refresh() chooses the visible controls and page, settles the order, then creates, updates or
 * drops cards before touching the layout. Scrolling near the end raises the card limit and runs
 * the same refresh(). Clean All goes through a dialog first.
 */
#include "screens/projects/projects_screen.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/active_badge.h"
#include "kit/clean_summary.h"
#include "kit/card_list.h"
#include "kit/check_box.h"
#include "kit/clear_scroll_area.h"
#include "kit/confirm_dialog.h"
#include "kit/elided_label.h"
#include "kit/label.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/focus_keeper.h"
#include "kit/hub_redraw.h"
#include "kit/outline_button.h"
#include "kit/screen_header.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/toast.h"
#include "kit/unreadable_label.h"
#include "screens/home/home_screen.h"
#include "screens/projects/project_card.h"
#include "screens/projects/status_bar.h"
#include "theme.h"

#include <QAbstractButton>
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

// A list of projects with their build sizes, scrolling when long.
QScrollArea *projectList(const QList<FlutterProject> &projects, const QString &rowName, QWidget *parent) {
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 8, 0);
    list->setSpacing(4);
    for (const FlutterProject &p : projects) {
        auto *row = new QHBoxLayout;
        auto *name = new ElidedLabel(p.name, 12, 500, Palette::textMedium, 1, content);
        name->setObjectName(rowName);
        name->setToolTip(p.path);
        row->addWidget(name, 1);
        row->addWidget(new Label(formatBytes(p.buildSize), 12, 600, Palette::textSmall, content));
        list->addLayout(row);
    }
    list->addStretch(1);
    QScrollArea *scroll = makeClearScrollArea(content, parent);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(420);
    // The height follows the number of rows up to a cap: three projects give 3 * 22 + 8 = 74
    // pixels, seven give 162, and eight would give 184 and are held at 180. The size is cast to
    // int so that both arguments of std::min have the same type.
    scroll->setFixedHeight(std::min(180, int(projects.size()) * 22 + 8));
    return scroll;
}

qint64 buildTotal(const QList<FlutterProject> &projects) {
    // Summed in 64 bits, since a few large build folders together can pass what an int holds. An
    // empty list gives 0.
    qint64 total = 0;
    for (const FlutterProject &p : projects)
        total += p.buildSize;
    return total;
}

// "Clean All" asks first: the projects it will clean with their sizes, and apart the active
// ones, which it leaves alone unless the box is ticked. When every project is active it says so,
// and Clean waits for the tick.
class CleanAllDialog : public ConfirmDialog {
public:
    // The base dialog gets an empty message because the wording depends on which of the two lists
    // has entries; it is filled in below. The caller makes sure that at least one list is not
    // empty, otherwise the text would speak of active projects that do not exist.
    CleanAllDialog(const QList<FlutterProject> &inactive, const QList<FlutterProject> &active, int days,
                   QWidget *parent)
        : ConfirmDialog(QStringLiteral("Clean All?"), QString(), QStringLiteral("Clean All"), Palette::junk,
                        parent) {
        setObjectName(QStringLiteral("cleanAllDialog"));
        setHeading(QStringLiteral("Clean All?"), QStringLiteral("warning"), Palette::junk);
        int at = 0;
        // Inserted at index 0, so the planned projects come first in the body, while the active
        // ones are appended at its end.
        if (!inactive.isEmpty())
            body()->insertWidget(at++, projectList(inactive, QStringLiteral("plannedProject"), this));
        QString text;
        if (!inactive.isEmpty())
            text = QStringLiteral("This will run flutter clean in %1 (%2 of build output).")
                       .arg(countOf(inactive.size(), QStringLiteral("project"), QStringLiteral("projects")),
                            formatBytes(buildTotal(inactive)));
        else
            text = QStringLiteral("Every project with build output is active (%1): Clean All leaves them "
                                  "alone. Tick the box to clean them anyway.")
                       .arg(ActiveBadge::explanation(days));
        // The label and the button belong to the base dialog and are found by object name, so
        // those names must stay the same in both places. If the label is not found, the text is
        // simply not set.
        if (auto *message = findChild<Label *>(QStringLiteral("confirmMessage")))
            message->setText(text);
        m_confirm = findChild<QAbstractButton *>(QStringLiteral("confirmButton"));
        // Leaves m_alsoActive null, which alsoActive() reports as not ticked.
        if (active.isEmpty())
            return;
        auto *heading = new Label(QStringLiteral("Active projects, changed in %1 (%2):")
                                      .arg(ActiveBadge::lastDays(days), formatBytes(buildTotal(active))),
                                  12, 600, Palette::lightBlue, this);
        heading->setObjectName(QStringLiteral("activeHeading"));
        heading->setWordWrap(true);
        body()->addWidget(heading);
        body()->addWidget(projectList(active, QStringLiteral("activeProject"), this));
        m_alsoActive = new CheckBox(
            QStringLiteral("also clean the %1").arg(countOf(active.size(), QStringLiteral("active project"),
                                                            QStringLiteral("active projects"))),
            this);
        m_alsoActive->setObjectName(QStringLiteral("alsoActive"));
        body()->addWidget(m_alsoActive);
        // With nothing but active projects, confirming without the tick would clean nothing. The
        // button therefore starts disabled and follows the box both ways: ticking enables it,
        // unticking disables it again. With inactive projects in the list the box is optional and
        // the button stays as it was.
        if (inactive.isEmpty() && m_confirm) {
            m_confirm->setEnabled(false);
            connect(m_alsoActive, &QCheckBox::toggled, m_confirm, &QWidget::setEnabled);
        }
    }
    bool alsoActive() const { return m_alsoActive && m_alsoActive->isChecked(); }

private:
    QAbstractButton *m_confirm = nullptr;
    CheckBox *m_alsoActive = nullptr;
};

} // namespace

ProjectsScreen::ProjectsScreen(AppProvider *hub, HomeScreen *home, QWidget *parent)
    : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("projectsScreen"));

    auto *header = new ScreenHeader(QStringLiteral("flutter_dash"), QStringLiteral("Flutter Projects"),
                                    QStringLiteral("Scan your machine and clean build artifacts in one click"),
                                    Palette::blue, this);
    m_cleanSummary = new CleanSummary(header);
    header->titleColumn()->addWidget(m_cleanSummary);

    m_path = new PathField(QString(), QStringLiteral("Root directory to scan..."),
                           QStringLiteral("Select root directory"), this);
    m_path->setObjectName(QStringLiteral("projectPathField"));
    // With a home screen the field is handed to it and no text is set here; without one the field
    // starts at the default scan path.
    if (home)
        home->keepProjectPath(m_path);
    else
        m_path->setText(AppProvider::defaultScanPath());

    m_scan = new GradientButton(
        QStringLiteral("Scan"), QStringLiteral("search"),
        [this] {
            // The scan starts only if the field yields a root; otherwise the tap does not reach
            // the hub.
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
        // The first test ends the growth once the limit covers the whole list. refresh() is needed
        // after raising the limit, because it is what creates the cards.
        if (m_shown < m_hub->projects.size() && CardList::scrolledNearEnd(scroll->verticalScrollBar())) {
            m_shown += CardList::kBatch;
            refresh();
        }
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    // The range changes when cards are added or the window is resized, so the check runs again
    // without any scrolling and can add another batch if the end is still near.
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
    // The scroll area must be the first page, because refresh() selects it by index 0 and the
    // other two by pointer. The pages are created without a parent; adding them to the stack gives
    // them one.
    m_body->addWidget(scroll);
    m_body->addWidget(m_ready);
    m_body->addWidget(m_none);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(16);
    column->addWidget(header);
    column->addLayout(controls);
    column->addWidget(m_status);
    m_unreadable = unreadableLabel(this);
    column->addWidget(m_unreadable);
    column->addWidget(m_body, 1);

    // Must come before the first refresh(): if the hub already has projects when the screen opens,
    // a limit of 0 would stop the card loop at once and leave the list blank.
    m_shown = CardList::kBatch;
    FocusKeeper::setHome(this, {m_stop, m_scan});
    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void ProjectsScreen::cleanAll() {
    // The flag leaves active projects out. The second call returns them too, and the loop keeps
    // just those, so the two lists do not overlap.
    const QList<FlutterProject> inactive = m_hub->cleanAllProjects(true);
    QList<FlutterProject> active;
    for (const FlutterProject &p : m_hub->cleanAllProjects(false))
        if (p.active)
            active << p;
    if (inactive.isEmpty() && active.isEmpty()) {
        Toast::show(this, QStringLiteral("Nothing to clean"), Palette::primary);
        return;
    }
    auto *dialog = new CleanAllDialog(inactive, active, m_hub->activeProjectDays(), this);
    // The dialog is opened without blocking, so it has to live past this method and delete itself
    // when closed. Deletion is deferred to the event loop, so the accepted handler can still read
    // its box.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The box says "also clean", the hub's flag says "leave active ones out", hence the
        // negation. The skipped count is read right after the call because it describes the latest
        // Clean All.
        m_hub->cleanAll(!dialog->alsoActive());
        const int skipped = m_hub->lastCleanAllSkipped;
        if (skipped > 0)
            Toast::show(this,
                        countOf(skipped, QStringLiteral("active project"), QStringLiteral("active projects")) +
                            QStringLiteral(" skipped"),
                        Palette::primary);
    });
    dialog->open();
}

// Read from the layout rather than from m_cards, since a hash has no display order. The closing
// stretch has no widget, so the cast gives null and it is passed over.
QList<ProjectCard *> ProjectsScreen::cards() const {
    QList<ProjectCard *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *card = qobject_cast<ProjectCard *>(m_listLayout->itemAt(i)->widget()))
            out << card;
    return out;
}

void ProjectsScreen::refresh() {
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("flutter")));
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

    showUnreadable(m_unreadable, m_hub->projectUnreadable.get());
    m_path->showProblem(m_none, m_hub->projectRootError);
    // The list page is also shown during a scan that has found nothing yet, so cards can appear as
    // they come in. With no projects and no scan running, an idle state gives the ready page and
    // any other state the none page.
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
    // Comparing sets ignores the order on purpose. With A 300, B 200 and C 100 laid out by size,
    // cleaning A makes the hub sort B, C, A; the paths are the same, so A, B, C stays. During a
    // scan, after a sort toggle or when a path comes or goes, the hub's order is taken instead.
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
        // Each lookup finds its entry, because this branch is reached only when both path sets are
        // equal.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&place](const FlutterProject &a, const FlutterProject &b) {
                             return place.value(a.path) < place.value(b.path);
                         });
    } else {
        // This order becomes the one that later refreshes hold on to.
        m_order = paths;
        m_orderBySize = m_hub->sortBySize;
    }
    // An emptied list drops the limit back to one batch, so the next results do not start with as
    // many cards as the user had scrolled to before.
    if (m_hub->projects.isEmpty())
        m_shown = CardList::kBatch;
    QSet<QString> present;
    QList<ProjectCard *> order;
    for (const FlutterProject &project : sorted) {
        if (order.size() >= m_shown)
            break;
        present.insert(project.path);
        // The lookup inserts a null pointer for a new path, and the new card is stored through the
        // reference. The reference is valid only until the next insertion into the hash, so it
        // must not be kept beyond this pass of the loop.
        ProjectCard *&card = m_cards[project.path];
        if (!card)
            card = new ProjectCard(m_hub, project, m_list);
        else if (card->project().buildSize != project.buildSize || card->project().name != project.name)
            card->setProject(project);
        order << card;
    }
    // Drops cards whose project is gone and those that now fall beyond the limit. Hiding takes
    // effect at once, while deleteLater() waits for the event loop, so a card is not destroyed
    // while one of its own events is still being handled. erase() returns the next entry, which is
    // why only the other branch advances.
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
    // An unchanged order leaves the layout untouched. Otherwise the cards are all taken out first
    // and put back at 0, 1, 2 and so on, which keeps the stretch behind them. removeWidget()
    // neither deletes nor hides a card, and does nothing for a new one that is not in the layout
    // yet.
    if (cards() != order) {
        for (ProjectCard *card : order)
            m_listLayout->removeWidget(card);
        for (qsizetype i = 0; i < order.size(); ++i)
            m_listLayout->insertWidget(int(i), order.at(i));
    }
}

} // namespace quenra::ui
