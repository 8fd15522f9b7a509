/*
 * Turns the hub's artefact scan results into a filtered, sorted list of project cards and sends
 * the user's scan and clean requests back to the hub. A click changes either hub state or the two
 * local settings, m_kind and m_bySize, and redraw then reads both again and pushes them into the
 * widgets. Within redraw, syncCards takes the ordered list from shown, lets the CardList make
 * cards and fills them by position; the page is chosen afterwards because it depends on the card
 * count. Cleaning goes from one card straight to the hub, or through confirmCleanAll, which lists
 * the folders before passing the same projects on.
 */
#include "screens/devprojects/dev_projects_screen.h"

#include "artefacts/project_kind.h"
#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/active_badge.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/card_list.h"
#include "kit/clear_scroll_area.h"
#include "kit/confirm_dialog.h"
#include "kit/dates.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/filter_chip.h"
#include "kit/flow_layout.h"
#include "kit/focus_keeper.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/outline_button.h"
#include "kit/screen_header.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/scan_controls.h"
#include "kit/small_button.h"
#include "kit/spinner.h"
#include "kit/toast.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quenra::ui {

namespace {

const QColor kAccent = Palette::positive;
const QString kGlyph = QStringLiteral("folder_special");

// An id missing from the kind table is shown as it is, so the badge still has a text.
QString kindLabel(const QString &id) {
    const ProjectKind *kind = ProjectKind::byId(id);
    return kind ? kind->label : id;
}

// One project: kind, name, path, last source change and total with its Clean button; below,
// each artefact folder with its size, or why it stays.
class ArtefactCard : public Card {
public:
    // Builds the widgets once, with empty texts; showProject fills them and may run any number of
    // times on the same card.
    ArtefactCard(AppProvider *hub, QWidget *parent)
        : Card(Palette::surface, Palette::border, 12, parent), m_hub(hub) {
        setObjectName(QStringLiteral("artefactCard"));
        m_kind = Badge::tinted(QString(), kAccent, 10, 700, 0.15, this);
        m_kind->setObjectName(QStringLiteral("kindBadge"));
        m_name = new ElidedLabel(QString(), 14, 600, Palette::textMedium, 1, this);
        m_name->setObjectName(QStringLiteral("projectName"));
        m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_active = new ActiveBadge(this);
        m_total = new Label(QString(), 13, 700, Palette::reclaimable, this);
        m_total->setObjectName(QStringLiteral("projectTotal"));
        m_spinner = new Spinner(18, kAccent, this);
        m_check = new GlyphLabel(QStringLiteral("check_circle"), 20, Palette::green, this);
        // The callback reads m_project when clicked, not when the card is built, so it cleans the
        // project last given to showProject.
        m_clean = new SmallButton(
            QStringLiteral("Clean"), kAccent, [this] { m_hub->cleanArtefactProject(m_project); }, this);
        m_clean->setObjectName(QStringLiteral("cleanButton"));
        m_path = new ElidedLabel(QString(), 11, 400, Palette::textSmall, 1, this);
        m_path->setElideMode(Qt::ElideMiddle);
        m_path->setObjectName(QStringLiteral("projectPath"));
        m_changed = new Label(QString(), 11, 400, Palette::textSmall, this);
        m_changed->setObjectName(QStringLiteral("lastChange"));
        m_result = new Label(QString(), 11, 500, Palette::green, this);
        m_result->setObjectName(QStringLiteral("cleanResult"));
        m_result->setWordWrap(true);
        m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(m_kind, 0, Qt::AlignVCenter);
        top->addWidget(m_name);
        top->addWidget(m_active, 0, Qt::AlignVCenter);
        top->addStretch(1);
        top->addWidget(m_total, 0, Qt::AlignVCenter);
        top->addWidget(m_spinner, 0, Qt::AlignVCenter);
        top->addWidget(m_check, 0, Qt::AlignVCenter);
        top->addWidget(m_clean, 0, Qt::AlignVCenter);
        auto *second = new QHBoxLayout;
        second->setSpacing(12);
        second->addWidget(m_path, 1);
        second->addWidget(m_changed, 0, Qt::AlignVCenter);
        m_folders = new QVBoxLayout;
        m_folders->setSpacing(2);
        m_folders->setContentsMargins(4, 4, 0, 0);

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(4);
        column->addLayout(top);
        column->addLayout(second);
        column->addLayout(m_folders);
        column->addWidget(m_result);
    }

    // Copies the project and draws it together with the hub's progress for it, which is looked up
    // by the project's key. The screen calls this for every card on each redraw, so it has to be
    // cheap when nothing changed; showFolders therefore skips its rebuild when it can.
    void showProject(const ArtefactProject &project) {
        m_project = project;
        FocusKeeper::setKey(this, project.key());
        const QString key = project.key();
        const bool running = m_hub->artefacts.cleaning.value(key);
        const bool cleaned = m_hub->artefacts.cleaned.value(key);
        m_kind->setText(kindLabel(project.kind).toUpper());
        m_name->setText(project.name);
        m_active->setVisible(project.active);
        m_path->setText(project.path);
        m_changed->setText(project.lastSourceChange.isValid()
                               ? QStringLiteral("Last change: ") + formatDay(project.lastSourceChange)
                               : QStringLiteral("No source files"));
        m_total->setText(formatBytes(project.sizeBytes()));
        m_spinner->setVisible(running);
        // Spinner, check mark and Clean button share one place, and exactly one of them shows: the
        // spinner while cleaning runs, the check once cleaned, the button otherwise. A project
        // that is cleaned and running again shows the spinner alone.
        m_check->setVisible(!running && cleaned);
        m_clean->setVisible(!running && !cleaned);
        // With zero bytes to free the button stays visible but cannot be pressed.
        m_clean->setEnabled(project.sizeBytes() > 0);
        m_clean->setToolTip(QStringLiteral("Delete the build output and dependencies of ") + project.name);
        showFolders(project);
        const QString message = m_hub->artefacts.messages.value(key);
        // A message left from an earlier attempt stays hidden while a new one runs, so it is not
        // taken for the current outcome.
        m_result->setVisible(!message.isEmpty() && !running);
        m_result->setText(message);
        // The cleaned flag picks the colour, so a message without it, such as that of a failed
        // clean, shows in soft red.
        m_result->setColor(cleaned ? Palette::green : Palette::softRed);
    }

private:
    // Writes the folders as text lines and compares them with the last ones drawn; rows are
    // rebuilt only on a difference. A folder "build" of 2048 bytes that git does not track gives
    // "build|2048|0". Without this check every redraw would delete and recreate the row widgets of
    // every card.
    void showFolders(const ArtefactProject &project) {
        QStringList lines;
        for (const ArtefactFolder &f : project.artefacts)
            lines << f.relativePath + u'|' + QString::number(f.sizeBytes) + u'|' + QString::number(f.tracked);
        if (lines == m_folderLines)
            return;
        m_folderLines = lines;
        // takeAt hands over ownership of the layout item, so it must be deleted here. The row's
        // widgets are children of the card, not of the layout: deleting the row alone would leave
        // them on the card, which is why the inner loop deletes each widget and its item first.
        while (QLayoutItem *item = m_folders->takeAt(0)) {
            if (QLayout *row = item->layout()) {
                while (QLayoutItem *part = row->takeAt(0)) {
                    delete part->widget();
                    delete part;
                }
            }
            delete item;
        }
        for (const ArtefactFolder &f : project.artefacts) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *glyph = new GlyphLabel(f.link ? QStringLiteral("link") : QStringLiteral("folder"), 14,
                                         Palette::textSmall, this);
            auto *name = new ElidedLabel(f.relativePath, 12, 500, Palette::textMedium, 1, this);
            name->setObjectName(QStringLiteral("folderName"));
            name->setElideMode(Qt::ElideMiddle);
            // The order of the tests matters: tracked wins over link, and link wins over the size.
            // A tracked link therefore reads as kept, and a size appears only for a plain,
            // untracked folder.
            QString sizeText = f.tracked ? QStringLiteral("tracked by git \u2014 kept")
                               : f.link  ? QStringLiteral("link \u2014 removed as a link")
                                         : formatBytes(f.sizeBytes);
            auto *size = new Label(sizeText, 12, 600, f.tracked ? Palette::orange : Palette::textSmall, this);
            // The object name tells a kept folder from one with a size or link text, so a lookup
            // by name can separate the two.
            size->setObjectName(f.tracked ? QStringLiteral("trackedMark") : QStringLiteral("folderSize"));
            row->addWidget(glyph, 0, Qt::AlignVCenter);
            row->addWidget(name, 1);
            row->addWidget(size, 0, Qt::AlignVCenter);
            m_folders->addLayout(row);
        }
    }

    AppProvider *m_hub;
    ArtefactProject m_project;
    Badge *m_kind;
    ElidedLabel *m_name;
    ActiveBadge *m_active;
    Label *m_total;
    Spinner *m_spinner;
    GlyphLabel *m_check;
    SmallButton *m_clean;
    ElidedLabel *m_path;
    Label *m_changed;
    Label *m_result;
    QVBoxLayout *m_folders;
    // The lines last drawn by showFolders. They start empty, so the first project with folders
    // always builds its rows.
    QStringList m_folderLines;
};

// "Clean All" names every folder it will delete with its size, in a list that scrolls.
class CleanAllDialog : public ConfirmDialog {
public:
    // Fills the scrolling list and adds up the totals in one pass, then writes the message from
    // them. The base class is built with an empty message because the totals are not known until
    // that pass is over.
    CleanAllDialog(const QList<ArtefactProject> &projects, int skippedActive, QWidget *parent)
        : ConfirmDialog(QStringLiteral("Clean All?"), QString(), QStringLiteral("Clean All"), Palette::junk,
                        parent) {
        setObjectName(QStringLiteral("cleanAllDialog"));
        setHeading(QStringLiteral("Clean All?"), QStringLiteral("warning"), Palette::junk);
        qint64 total = 0;
        int folders = 0;
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 8, 0);
        list->setSpacing(4);
        for (const ArtefactProject &p : projects) {
            for (const ArtefactFolder &f : p.artefacts) {
                // Folders tracked by git are kept, so they are left out of the list, the folder
                // count and the byte total alike; the three must agree in what the user confirms.
                if (f.tracked)
                    continue;
                ++folders;
                total += f.sizeBytes;
                auto *row = new QHBoxLayout;
                auto *path = new ElidedLabel(f.path, 12, 400, Palette::textMedium, 1, content);
                path->setElideMode(Qt::ElideMiddle);
                path->setObjectName(QStringLiteral("plannedFolder"));
                row->addWidget(path, 1);
                row->addWidget(new Label(formatBytes(f.sizeBytes), 12, 600, Palette::textSmall, content));
                list->addLayout(row);
            }
        }
        // The stretch takes up spare height, so a short list stays at the top instead of spreading
        // out.
        list->addStretch(1);
        QScrollArea *scroll = makeClearScrollArea(content, this);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMinimumWidth(460);
        // Counts 22 pixels a row plus 8, up to 260. Three folders give 74 and eleven give 250;
        // twelve would need 272, so from there on the height stays at 260 and the list scrolls.
        scroll->setFixedHeight(std::min(260, folders * 22 + 8));
        // Index 0 puts the list ahead of whatever the base dialog has already placed in its body.
        body()->insertWidget(0, scroll);
        QString text =
            QStringLiteral("This will permanently delete %1 (%2) of %3. The tools rebuild them.")
                .arg(countOf(folders, QStringLiteral("folder"), QStringLiteral("folders")),
                     formatBytes(total),
                     countOf(projects.size(), QStringLiteral("project"), QStringLiteral("projects")));
        if (skippedActive > 0)
            text += QStringLiteral(" %1 passed by.")
                        .arg(countOf(skippedActive, QStringLiteral("active project is"),
                                     QStringLiteral("active projects are")));
        // The base dialog's label is found by its object name. If that name changes there, the
        // lookup returns null and the dialog opens without its text, so the two must be kept in
        // step.
        if (auto *message = findChild<Label *>(QStringLiteral("confirmMessage")))
            message->setText(text);
    }
};

} // namespace

// Creates the widgets, wires them to the hub and ends with a redraw. That last call is needed
// because the results live in the hub: a screen built after a scan shows them at once.
DevProjectsScreen::DevProjectsScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("devProjectsScreen"));
    m_header = new ScreenHeader(kGlyph, QStringLiteral("Dev Projects"),
                                QStringLiteral("Build output and dependencies of every kind of project, never a "
                                               "file git tracks"),
                                kAccent, this);
    m_cleanSummary = new CleanSummary(m_header);
    m_header->titleColumn()->addWidget(m_cleanSummary);
    m_path = new PathField(QString(), QStringLiteral("Root directory to scan..."),
                           QStringLiteral("Select root directory"), this);
    m_path->setObjectName(QStringLiteral("pathField"));
    // takeRoot gives an optional: a scan starts only when it holds a root, and otherwise the press
    // does nothing more here.
    m_controls = new ScanControls(
        m_path,
        [this] {
            if (const auto root = m_path->takeRoot())
                m_hub->startArtefactScan(*root);
        },
        [this] { m_hub->stopArtefactScan(); }, this);
    // Flips the order and redraws from results already in the hub; no new scan is needed.
    m_sort = new OutlineButton(
        QStringLiteral("Sort: Size"), QStringLiteral("sort"), kAccent,
        [this] {
            m_bySize = !m_bySize;
            redraw();
        },
        this);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    m_cleanAll = new OutlineButton(
        QStringLiteral("Clean All"), QStringLiteral("cleaning_services"), Palette::reclaimable,
        [this] { confirmCleanAll(); }, this);
    m_cleanAll->setObjectName(QStringLiteral("cleanAllButton"));
    m_controls->addAction(m_sort);
    m_controls->addAction(m_cleanAll);

    m_progress = new LinearProgress(kAccent, 3, this);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_walking = new ElidedLabel(QString(), 11, 400, Palette::textSmall, 1, this);
    m_walking->setElideMode(Qt::ElideMiddle);
    m_walking->setObjectName(QStringLiteral("walking"));

    m_chipRow = new QWidget(this);
    m_chipRow->setObjectName(QStringLiteral("kindChips"));
    auto *chips = new FlowLayout(8, 8, m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    // Adds one chip that sets the filter to its own kind. The kind is captured by value because
    // the argument is gone by the time of a click. The checked state is set from m_kind in
    // syncChips, so after a redraw exactly the chosen chip is checked.
    const auto addChip = [this, chips](const QString &kind) {
        auto *chip = new FilterChip(QString(), m_chipRow);
        chip->setObjectName(QStringLiteral("chip_") + (kind.isEmpty() ? QStringLiteral("all") : kind));
        connect(chip, &QAbstractButton::clicked, this, [this, kind] {
            m_kind = kind;
            redraw();
        });
        chips->addWidget(chip);
        m_chips.push_back(chip);
    };
    // The "All" chip must come first and the rest must follow the table's order: syncChips finds
    // the kind of chip i at place i - 1 of the table.
    addChip(QString());
    for (const ProjectKind &kind : ProjectKind::all())
        addChip(kind.id);

    m_stack = new QStackedWidget(this);
    m_list = new CardList(m_stack);
    m_list->setObjectName(QStringLiteral("projectList"));
    // syncCards fills as many cards as the list holds at that moment, so cards added later stay
    // blank until another redraw.
    connect(m_list, &CardList::grew, this, [this] { redraw(); });
    // The list has to be page 0 and the empty state page 1, since redraw selects them by number.
    m_stack->addWidget(m_list);
    m_empty = new EmptyState(kGlyph, QStringLiteral("Ready to scan"),
                             QStringLiteral("Choose a root folder and press Scan"), m_stack);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_stack->addWidget(m_empty);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                               Metrics::pagePadding);
    column->setSpacing(12);
    column->addWidget(m_header);
    column->addWidget(m_controls);
    column->addWidget(m_progress);
    column->addWidget(m_walking);
    column->addWidget(m_chipRow);
    column->addWidget(m_stack, 1);

    new HubRedraw(hub, this, [this] { redraw(); });
    redraw();
}

DevProjectsScreen::~DevProjectsScreen() = default;

// Returns a fresh copy of the hub's projects, filtered by m_kind and ordered by m_bySize; the
// hub's own list is not touched. The sort is stable, so projects with equal sizes or dates keep
// the hub's order. Without that, equal cards could change places between redraws and make
// syncCards start over.
QList<ArtefactProject> DevProjectsScreen::shown() const {
    QList<ArtefactProject> list;
    for (const ArtefactProject &p : m_hub->artefacts.items)
        if (m_kind.isEmpty() || p.kind == m_kind)
            list << p;
    if (m_bySize)
        std::stable_sort(list.begin(), list.end(), [](const ArtefactProject &a, const ArtefactProject &b) {
            return a.sizeBytes() > b.sizeBytes();
        });
    else
        std::stable_sort(list.begin(), list.end(), [](const ArtefactProject &a, const ArtefactProject &b) {
            return a.lastSourceChange > b.lastSourceChange;
        });
    return list;
}

// Brings every part of the screen in line with the hub and the local settings. It keeps no record
// of what changed, so it can be called after any event and as often as needed.
void DevProjectsScreen::redraw() {
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("artefacts")));
    const AppProvider::ArtefactsState &state = m_hub->artefacts;
    const bool scanning = state.state == ScanState::scanning;
    const bool done = state.state == ScanState::done;
    m_controls->setScanning(scanning);
    m_progress->setVisible(scanning);
    m_walking->setVisible(scanning && !state.walking.isEmpty());
    // The path is put in last on purpose: arg replaces the lowest marker left, so a folder name
    // containing "%1" would be altered if another arg followed.
    m_walking->setText(QStringLiteral("%1 entries \u2022 %2").arg(state.entriesSeen).arg(state.walking));
    m_sort->setLabel(m_bySize ? QStringLiteral("Sort: Size") : QStringLiteral("Sort: Last change"));
    const bool any = !state.items.isEmpty();
    m_sort->setVisible(any);
    m_cleanAll->setVisible(any);
    // Clean All waits for a running scan, whose list is still changing, and for a Clean All
    // already under way.
    m_cleanAll->setEnabled(!scanning && !state.cleaningAll);
    m_header->setSubtitle(
        any ? QStringLiteral("%1 \u2022 %2 reclaimable")
                  .arg(countOf(state.items.size(), QStringLiteral("project"), QStringLiteral("projects")),
                       formatBytes(m_hub->totalArtefactsReclaimable()))
            : QStringLiteral("Build output and dependencies of every kind of project, never a "
                             "file git tracks"));
    syncChips();
    syncCards();
    // The root error is shown only once the scan is done. In the other branch the empty string
    // passed before and during a scan clears an older problem text.
    if (!state.rootError.isEmpty() && done)
        m_path->showProblem(m_empty, state.rootError);
    else
        m_empty->setProblem(done ? QStringLiteral("No projects with build output or dependencies found.")
                                 : QString());
    // Decided by the number of cards, not of projects, so a filter that matches nothing also leads
    // to the empty page.
    m_stack->setCurrentIndex(m_list->count() > 0 ? 0 : 1);
}

// Counts over all the projects, not the filtered ones, so the numbers stay the same whichever chip
// is chosen. Chips of kinds without a project are hidden; "All" stays. With five projects, two of
// them of the first kind, chip 0 shows 5 and chip 1 shows 2.
void DevProjectsScreen::syncChips() {
    const QList<ArtefactProject> &items = m_hub->artefacts.items;
    m_chipRow->setVisible(!items.isEmpty());
    const std::vector<ProjectKind> &kinds = ProjectKind::all();
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const QString kind = i == 0 ? QString() : kinds[i - 1].id;
        const qsizetype count =
            i == 0 ? items.size()
                   : std::count_if(items.cbegin(), items.cend(),
                                   [&kind](const ArtefactProject &p) { return p.kind == kind; });
        FilterChip *chip = m_chips[i];
        chip->setText(
            QStringLiteral("%1 (%2)").arg(i == 0 ? QStringLiteral("All") : kinds[i - 1].label).arg(count));
        chip->setVisible(i == 0 || count > 0);
        chip->setChecked(kind == m_kind);
        // The count changes the width of the text, so the flow layout is told to place the chips
        // again.
        chip->updateGeometry();
    }
}

// Compares the new keys with those last drawn. After [a, b], the list [a, b, c] keeps its cards,
// while [b, a, c] and the shorter [a] both reset. A new generation resets even when the keys are
// equal.
void DevProjectsScreen::syncCards() {
    const QList<ArtefactProject> list = shown();
    QStringList keys;
    for (const ArtefactProject &p : list)
        keys << p.key();
    // The cards stay while the list only grows at its end; a new order or filter starts over.
    const bool reset =
        m_generation != m_hub->artefacts.generation || keys.mid(0, m_shownKeys.size()) != m_shownKeys;
    m_generation = m_hub->artefacts.generation;
    m_shownKeys = keys;
    // The factory makes blank cards; the loop below gives them their contents.
    m_list->sync(list.size(), reset, [this](QWidget *parent) { return new ArtefactCard(m_hub, parent); });
    // Runs to the number of cards, which may be smaller than the list. The cast holds because the
    // factory above makes nothing but ArtefactCard.
    for (qsizetype i = 0; i < m_list->count(); ++i)
        static_cast<ArtefactCard *>(m_list->cardAt(i))->showProject(list.at(i));
}

// Works on the chosen kind, or on every kind when the list of kinds is empty. With nothing to
// clean it shows a toast, which mentions active projects if some were skipped, and opens no
// dialog.
void DevProjectsScreen::confirmCleanAll() {
    const QStringList kinds = m_kind.isEmpty() ? QStringList() : QStringList{m_kind};
    const QList<ArtefactProject> chosen = m_hub->artefactCleanAllProjects(true, kinds);
    const int skipped = int(m_hub->activeArtefactPaths(kinds).size());
    if (chosen.isEmpty()) {
        Toast::show(this,
                    skipped > 0 ? countOf(skipped, QStringLiteral("active project"),
                                          QStringLiteral("active projects")) +
                                      QStringLiteral(" skipped; nothing else to clean")
                                : QStringLiteral("Nothing to clean"),
                    Palette::primary);
        return;
    }
    auto *dialog = new CleanAllDialog(chosen, skipped, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The projects are captured by value, so accepting cleans the ones the dialog listed, even if
    // the hub's results change while it is open. open returns at once, so the dialog lives on the
    // heap and deletes itself on closing.
    connect(dialog, &QDialog::accepted, this, [hub = m_hub, chosen] { hub->cleanArtefactProjects(chosen); });
    dialog->open();
}

} // namespace quenra::ui
