/*
 * Shows the Laravel projects held by the hub and passes the user's scan and clean requests back to
 * it. Drawing runs one way: redraw() reads the hub, syncCards() matches the cards to the project
 * list, and each card refills itself and its folder rows through showProject(). Button presses
 * call the hub and change no result on screen themselves; the outcome appears with a later redraw.
 * Progress and outcomes are looked up by key, the project's path for a whole clean and path, a bar
 * and the folder for a single one, so the widgets hold just a copy of the project they last
 * showed.
 */
#include "screens/laravel/laravel_screen.h"

#include "fs/failure_lines.h"
#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/screen_header.h"
#include "kit/empty_state.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/card_list.h"
#include "kit/confirm_dialog.h"
#include "kit/elided_label.h"
#include "kit/expandable_card.h"
#include "kit/focus_keeper.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/scan_controls.h"
#include "kit/spinner.h"
#include "kit/unreadable_label.h"
#include "laravel/laravel_clean_item.h"
#include "kit/active_badge.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

const QColor kAccent = Palette::red;
const QColor kSizeRed{0xFFE57373};
const QString kPhp = QStringLiteral("php");

// A small dot and its label, both in the entry's colour.
QWidget *legendDot(const QString &label, const QColor &color, QWidget *parent) {
    auto *entry = new QWidget(parent);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *dot = new Card(color, Qt::transparent, 4, entry);
    dot->setFixedSize(8, 8);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(new Label(label, 11, 500, color, entry));
    return entry;
}

// The outcome of one key's clean, absent counting as not running / not cleaned.
struct KeyState {
    bool running;
    bool cleaned;
};

// The key is a project path such as "/srv/shop" for a whole clean, or "/srv/shop|vendor" for one
// folder. value() with a default reads without adding an entry, so asking about a project that was
// never cleaned leaves the hub's maps as they were.
KeyState keyState(const AppProvider *hub, const QString &key) {
    return {hub->laravelCleaning.value(key, false), hub->laravelCleaned.value(key, false)};
}

// One cleanable folder of a project: safety badge, folder, size and its clean control.
class FolderRow : public QWidget {
public:
    FolderRow(AppProvider *hub, const LaravelCleanItem &item, QWidget *parent)
        : QWidget(parent), m_hub(hub), m_item(item) {
        setObjectName(QStringLiteral("folderRow"));
        m_badge = Badge::tinted(item.isSafe ? QStringLiteral("SAFE") : QStringLiteral("CAUTION"),
                                item.isSafe ? Palette::green : Palette::orange, 9, 700, 0.15, this);
        m_badge->setObjectName(QStringLiteral("safetyBadge"));
        m_badge->setToolTip(item.description);
        auto *path = new Label(item.relativePath, 13, 500, Palette::textMedium, this);
        path->setObjectName(QStringLiteral("folderPath"));
        auto *about = new ElidedLabel(item.description, 11, 400, Palette::textSmall, 1, this);
        about->setObjectName(QStringLiteral("folderAbout"));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(path);
        texts->addWidget(about);
        m_size = new Label(QString(), 13, 600, kSizeRed, this);
        m_size->setObjectName(QStringLiteral("folderSize"));
        m_spinner = new Spinner(16, kAccent, this);
        m_spinner->setObjectName(QStringLiteral("folderSpinner"));
        m_check = new GlyphLabel(QStringLiteral("check_circle"), 18, Palette::green, this);
        m_check->setObjectName(QStringLiteral("folderCheck"));
        m_delete = new IconButton(QStringLiteral("delete_outline"), kAccent, 18, this);
        m_delete->setObjectName(QStringLiteral("folderDelete"));
        // Says what pressing it does; what the folder holds is the row's own text.
        m_delete->setToolTip(QStringLiteral("Delete ") + item.relativePath);
        FocusKeeper::markDestructive(m_delete);
        // Focus stays on this row while its button gives way to the spinner: left to itself it
        // would move on to the next row's delete button, one key away from a second deletion.
        setFocusPolicy(Qt::ClickFocus);
        // The order matters: focus moves to the row first, because the clean may lead to a redraw
        // that hides the button. It moves only if the button had it, so focus elsewhere is not
        // pulled here. m_project is read at the press, so the project last shown is the one
        // cleaned.
        connect(m_delete, &QAbstractButton::clicked, this, [this] {
            if (m_delete->hasFocus())
                setFocus(Qt::OtherFocusReason);
            m_hub->cleanLaravelFolder(m_project, m_item.relativePath);
        });

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        // Badges share one width so that the folder names line up.
        auto *badgeBox = new QWidget(this);
        // The width is measured on a throwaway badge with the longer of the two texts, in the size
        // and weight given to the real badge above. A change to the text or font of one has to be
        // made in the other too, or the column no longer fits.
        badgeBox->setFixedWidth(
            Badge(QStringLiteral("CAUTION"), Qt::white, Qt::white, 9, 700).sizeHint().width());
        auto *badgeRow = new QHBoxLayout(badgeBox);
        badgeRow->setContentsMargins(0, 0, 0, 0);
        badgeRow->addWidget(m_badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(badgeBox, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        row->addWidget(m_size);
        auto *end = new QWidget(this);
        // The spinner, the check mark and the button share one cell fixed to the button's size, so
        // the size column does not shift when one takes another's place.
        end->setFixedSize(m_delete->sizeHint());
        auto *endRow = new QHBoxLayout(end);
        endRow->setContentsMargins(0, 0, 0, 0);
        endRow->addWidget(m_spinner, 0, Qt::AlignCenter);
        endRow->addWidget(m_check, 0, Qt::AlignCenter);
        endRow->addWidget(m_delete, 0, Qt::AlignCenter);
        row->addWidget(end);
    }

    // Refills the row from the project and the hub. It has to run once before the row is of use,
    // since the constructor sets neither a project nor a size text.
    void showProject(const LaravelProject &project) {
        m_project = project;
        const qint64 size = project.sizeFor(m_item.relativePath);
        // Zero and negative sizes count as nothing to clean: at 0 the row shows a faded dash and a
        // disabled button, at 1 the formatted size and an enabled one.
        const bool sized = size >= 1;
        m_size->setText(sized ? formatBytes(size) : QStringLiteral("\u2014"));
        m_size->setColor(sized ? kSizeRed : Palette::withOpacity(Palette::textSmall, 0.6));
        // This is the same key that the card builds for its result lines; the two must stay alike,
        // or a row and its card would report different states.
        const KeyState state = keyState(m_hub, project.path + u'|' + m_item.relativePath);
        // The three conditions exclude each other, so exactly one control is chosen. Running wins
        // over cleaned: a folder cleaned before and now being cleaned again shows the spinner, not
        // the check mark.
        m_spinner->setVisible(state.running);
        m_check->setVisible(!state.running && state.cleaned);
        m_delete->setVisible(!state.running && !state.cleaned);
        m_delete->setEnabled(sized);
    }

private:
    AppProvider *m_hub;
    // A reference, not a copy: the item has to outlive the row.
    const LaravelCleanItem &m_item;
    // A copy, so a later change to the hub's list cannot leave the button's handler with a
    // dangling project.
    LaravelProject m_project;
    Badge *m_badge;
    Label *m_size;
    Spinner *m_spinner;
    GlyphLabel *m_check;
    IconButton *m_delete;
};

// One project: name, path and total in the header with "Clean All"; its four folders in the
// body, which opens when the header is pressed.
class LaravelCard : public ExpandableCard {
public:
    // The base class gets two bare widgets, which are then filled through header() and body().
    // Texts that depend on the project start empty and wait for showProject(). The folder rows are
    // made once, one for each clean item, and are refilled afterwards rather than rebuilt.
    LaravelCard(AppProvider *hub, QWidget *parent)
        : ExpandableCard(new QWidget, new QWidget, parent), m_hub(hub) {
        setObjectName(QStringLiteral("laravelCard"));
        QWidget *top = header();
        m_glyph = new GlyphLabel(kPhp, 24, kAccent, top);
        m_glyph->setObjectName(QStringLiteral("projectGlyph"));
        m_name = new ElidedLabel(QString(), 14, 600, Palette::textMedium, 1, top);
        m_name->setObjectName(QStringLiteral("projectName"));
        m_active = new ActiveBadge(top);
        m_path = new ElidedLabel(QString(), 11, 400, Palette::textSmall, 1, top);
        // Eliding in the middle keeps both ends of a long path readable, including the last
        // folder, which tells similar projects apart.
        m_path->setElideMode(Qt::ElideMiddle);
        m_total = new Label(QString(), 12, 600, kAccent, top);
        m_total->setObjectName(QStringLiteral("projectTotal"));
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // the mark right after it
        nameRow->addWidget(m_name);
        nameRow->addWidget(m_active, 0, Qt::AlignVCenter);
        nameRow->addStretch(1);
        text->addLayout(nameRow);
        text->addWidget(m_path);
        text->addWidget(m_total);
        m_spinner = new Spinner(18, kAccent, top);
        m_spinner->setObjectName(QStringLiteral("projectSpinner"));
        m_result = new Label(QString(), 11, 500, Palette::textSmall, top);
        m_result->setObjectName(QStringLiteral("cleanResult"));
        m_result->setWordWrap(true);
        m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->addWidget(m_result);
        m_cleanAll = new GradientButton(
            QStringLiteral("Clean All"), QStringLiteral("cleaning_services"), [this] { confirmCleanAll(); },
            top);
        m_cleanAll->setDestructive(true);
        m_cleanAll->setObjectName(QStringLiteral("cleanAllButton"));
        auto *row = new QHBoxLayout(top);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(m_glyph, 0, Qt::AlignVCenter);
        row->addLayout(text, 1);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
        row->addWidget(m_cleanAll, 0, Qt::AlignVCenter);

        auto *column = new QVBoxLayout(body());
        column->setContentsMargins(14, 0, 14, 10);
        column->setSpacing(0);
        for (const LaravelCleanItem &item : LaravelCleanItem::all()) {
            auto *folder = new FolderRow(hub, item, body());
            column->addWidget(folder);
            m_rows.push_back(folder);
        }
    }

    // Refills the whole card, and may be called with a different project than before. Everything
    // that depends on the project or the hub is therefore set in both directions, such as the
    // check glyph and back to the php one.
    void showProject(const LaravelProject &project) {
        m_project = project;
        // Set again on every refill, so that the key belongs to the project now shown and not to
        // the card's place in the list.
        FocusKeeper::setKey(this, project.path);
        const KeyState state = keyState(m_hub, project.path);
        m_glyph->setGlyph(state.cleaned ? QStringLiteral("check_circle") : kPhp);
        m_glyph->setColor(state.cleaned ? Palette::green : kAccent);
        m_name->setText(project.name);
        m_active->setVisible(project.active);
        m_active->setDays(m_hub->activeProjectDays());
        m_path->setText(project.path);
        m_total->setText(QStringLiteral("Total reclaimable: ") + formatBytes(project.totalReclaimable()));
        // The bare path is the key of the whole-project clean, so the header's spinner and button
        // follow that clean; the rows follow their own keys.
        m_spinner->setVisible(state.running);
        m_cleanAll->setVisible(!state.running);
        for (FolderRow *row : m_rows)
            row->showProject(project);

        // The last outcomes, readable without opening the card, one sentence per folder: the
        // whole-project clean's, then each folder cleaned on its own, then what stayed.
        QStringList lines;
        // keyState() reads a missing entry and a false one alike, so contains() is needed to tell
        // them apart. No entry means no result yet and no failure; an entry holding false starts
        // the text off as failed.
        bool failed = m_hub->laravelCleaned.contains(project.path) && !state.cleaned;
        // Adds one key's outcomes to the shared lines and raises the shared failed flag, which is
        // never lowered again. An outcome that succeeded but skipped something counts as failed
        // too: two outcomes, one of them with skipped at 3, give two sentences in red. A key
        // without outcomes returns early, so its failure list is not read either.
        const auto take = [this, &lines, &failed](const QString &key) {
            if (!m_hub->laravelOutcomes.contains(key))
                return;
            for (const LaravelFolderOutcome &outcome : m_hub->laravelOutcomes.value(key)) {
                lines << outcome.sentence();
                failed = failed || !outcome.success || outcome.skipped > 0;
            }
            const QStringList stayed = m_hub->laravelFailures.value(key);
            if (!stayed.isEmpty())
                lines << fs::failureLines(stayed, 3);
        };
        // While a clean runs, the stored outcome under its key is that of an earlier run, so it is
        // left out until the clean has ended. The folder loop below applies the same rule to each
        // folder's key.
        if (!state.running)
            take(project.path);
        for (const LaravelCleanItem &item : LaravelCleanItem::all()) {
            const QString key = project.path + u'|' + item.relativePath;
            if (!m_hub->laravelCleaning.value(key))
                take(key);
        }
        // Without lines the label is hidden, so that it takes no room in the header. The text has
        // a single colour: one failed folder turns all the lines red, including those that report
        // success.
        m_result->setVisible(!lines.isEmpty());
        m_result->setText(lines.join(u'\n'));
        m_result->setColor(failed ? Palette::softRed : Palette::green);
    }

private:
    // One question before the four folders go, naming each with its size.
    void confirmCleanAll() {
        // Only the folders that hold something: one not there has nothing to empty.
        QStringList lines;
        for (const LaravelCleanItem &item : LaravelCleanItem::all()) {
            const qint64 size = m_project.sizeFor(item.relativePath);
            if (size < 1)
                continue;
            // The third place is filled with an empty string for a safe folder, so only the others
            // carry the mark.
            lines << QStringLiteral("%1 \u2014 %2%3")
                         .arg(item.relativePath, formatBytes(size),
                              item.isSafe ? QString() : QStringLiteral(" (CAUTION)"));
        }
        const QString title = QStringLiteral("Clean All in \"%1\"?").arg(m_project.name);
        // Passing all values to one arg() call fills the places in a single pass. With chained
        // calls, a project named "%2" would have its own name replaced by the next value.
        QString message =
            QStringLiteral("This will empty these folders of %1 (%2):\n\n%3\n\n")
                .arg(m_project.name, formatBytes(m_project.totalReclaimable()), lines.join(u'\n'));
        if (m_project.active)
            message += QStringLiteral("%1 is an active project: %2.\n\n")
                           .arg(m_project.name, ActiveBadge::explanation(m_hub->activeProjectDays()));
        message += QStringLiteral("This cannot be undone.");
        auto *dialog = new ConfirmDialog(title, message, QStringLiteral("Clean All"), kAccent, this);
        dialog->setHeading(title, QStringLiteral("warning"), kAccent);
        // open() returns at once and the dialog lives on after this method, so it deletes itself
        // when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The card can be refilled while the question is open. The copy makes sure that accepting
        // cleans the project named in the dialog, not whichever one m_project holds by then.
        const LaravelProject project = m_project;
        // The card is the connection's context object, so the handler is dropped if the card is
        // destroyed first. The hub is captured by itself, so the handler never reads the card's
        // members.
        connect(dialog, &QDialog::accepted, this, [hub = m_hub, project] { hub->cleanAllLaravel(project); });
        dialog->open();
    }

    AppProvider *m_hub;
    // The project last shown, kept because the confirmation is built from it long after
    // showProject() has returned.
    LaravelProject m_project;
    GlyphLabel *m_glyph;
    ElidedLabel *m_name;
    ActiveBadge *m_active;
    ElidedLabel *m_path;
    Label *m_total;
    Label *m_result;
    Spinner *m_spinner;
    GradientButton *m_cleanAll;
    // The rows are children of the card's body, which deletes them; these pointers only serve to
    // refill them.
    std::vector<FolderRow *> m_rows;
};

} // namespace

// Builds the parts from top to bottom, then draws them once. The order is binding: buildHeader()
// and buildControls() set members that redraw() uses without a null check, so each part has to
// exist before the first redraw.
LaravelScreen::LaravelScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("laravelScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                               Metrics::pagePadding);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    column->addWidget(buildControls());
    m_progress = new LinearProgress(kAccent, 3, this);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    column->addWidget(m_progress);
    m_unreadable = unreadableLabel(this);
    column->addWidget(m_unreadable);
    column->addWidget(buildLegend());

    m_stack = new QStackedWidget(this);
    m_list = new CardList(m_stack);
    // Cards come out of the factory in syncCards() without a project, so when the list adds some,
    // a redraw is needed to fill them.
    connect(m_list, &CardList::grew, this, [this] { redraw(); });
    m_list->setObjectName(QStringLiteral("projectList"));
    // The order of insertion gives the page numbers that redraw() uses: the list is page 0 and the
    // empty state page 1.
    m_stack->addWidget(m_list);
    m_empty = new EmptyState(QStringLiteral("php"), QString(), QString(), m_stack);
    m_empty->titleLabel()->setObjectName(QStringLiteral("emptyText"));
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    // Needs m_controls, so it has to come after buildControls().
    FocusKeeper::setHome(this, {m_controls->stopButton(), m_controls->scanButton()});
    new HubRedraw(hub, this, [this] { redraw(); });
    // The hub keeps its results while screens come and go, so a new screen has to show what is
    // already there without waiting for the next change.
    redraw();
}

LaravelScreen::~LaravelScreen() = default;

QWidget *LaravelScreen::buildHeader() {
    auto *header = new ScreenHeader(kPhp, QStringLiteral("Laravel Projects"), kAccent, this);
    header->setSubtitle(QString());
    m_cleanSummary = new CleanSummary(header);
    header->titleColumn()->addWidget(m_cleanSummary);
    // Starts without text; redraw() fills it in and decides whether it shows.
    m_countBadge = Badge::tinted(QString(), kAccent, 12, 700, 0.15, header);
    m_countBadge->setObjectName(QStringLiteral("countBadge"));
    header->addTrailing(m_countBadge);
    return header;
}

QWidget *LaravelScreen::buildControls() {
    m_path = new PathField(QString(), QStringLiteral("Scan root path\u2026"),
                           QStringLiteral("Select a folder of Laravel projects"), this);
    m_path->setObjectName(QStringLiteral("pathField"));
    m_controls = new ScanControls(
        m_path,
        [this] {
            // The scan starts only if the field yields a root; with an empty result the press does
            // nothing here.
            if (const auto root = m_path->takeRoot())
                m_hub->startLaravelScan(*root);
        },
        [this] { m_hub->stopLaravelScan(); }, this);
    return m_controls;
}

QWidget *LaravelScreen::buildLegend() {
    auto *legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("safetyLegend"));
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(legendDot(QStringLiteral("SAFE \u2014 can regenerate"), Palette::green, legend));
    row->addWidget(
        legendDot(QStringLiteral("CAUTION \u2014 review before cleaning"), Palette::orange, legend));
    row->addStretch(1);
    return legend;
}

// Sets every changing part from the hub's present state and remembers nothing between calls except
// the list generation in syncCards(). It can therefore run at any time and as often as needed,
// during a scan as well.
void LaravelScreen::redraw() {
    const bool scanning = m_hub->laravelScanState == ScanState::scanning;
    const bool done = m_hub->laravelScanState == ScanState::done;
    const QList<LaravelProject> &projects = m_hub->laravelProjects;

    // The badge waits for the end of the scan, since count and total still rise until then. A
    // finished scan that found nothing leaves it hidden and the empty state speaks instead.
    m_countBadge->setVisible(done && !projects.isEmpty());
    m_countBadge->setText(
        QStringLiteral("%1  \u2022  %2 reclaimable")
            .arg(countOf(projects.size(), QStringLiteral("project"), QStringLiteral("projects")),
                 formatBytes(m_hub->totalLaravelReclaimable())));
    m_controls->setScanning(scanning);
    m_progress->setVisible(scanning);
    showUnreadable(m_unreadable, m_hub->laravelUnreadable.get());
    syncCards();
    const QString &problem = m_hub->laravelRootError;
    // There are just two titles: any state other than done, scanning included, gets the invitation
    // to scan.
    m_empty->setTitle(done ? QStringLiteral("No Laravel projects found.") : QStringLiteral("Scan to find Laravel projects."));
    // A root error is passed on only when the state is done; before that an empty string stands in
    // for it.
    m_path->showProblem(m_empty, done ? problem : QString());
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("laravel")));
    // The choice rests on the list and not on the scan state, so the cards appear with the first
    // project found, while the scan is still running.
    m_stack->setCurrentIndex(projects.isEmpty() ? 1 : 0);
}

void LaravelScreen::syncCards() {
    const QList<LaravelProject> &projects = m_hub->laravelProjects;
    // A new scan replaced the list: the old cards go. Within one scan the list only grows.
    const bool reset = m_cardsGeneration != m_hub->laravelListGeneration;
    // Stored only after the comparison above. With 3 remembered and 4 in the hub, this call resets
    // the list; the next one finds 4 on both sides and keeps the cards, along with which of them
    // are open.
    m_cardsGeneration = m_hub->laravelListGeneration;
    // The factory makes nothing but LaravelCard, and the unchecked cast in the loop below depends
    // on that.
    m_list->sync(projects.size(), reset, [this](QWidget *parent) { return new LaravelCard(m_hub, parent); });
    // The bound is the number of cards that exist, not the number of projects, so projects without
    // a card yet are passed over. Each card takes the project at its own index, so there must
    // never be more cards than projects.
    for (qsizetype i = 0; i < m_list->count(); ++i)
        static_cast<LaravelCard *>(m_list->cardAt(i))->showProject(projects.at(i));
}

} // namespace quenra::ui
