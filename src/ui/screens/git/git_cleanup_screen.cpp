/*
 * Shows the git repositories the hub has found and turns button presses into hub calls that scan,
 * stop or run git gc. State flows one way: redraw() reads the hub, sets the status line, badge and
 * buttons, then calls syncCards(), which hands each card its repository through
 * RepoCard::showRepo(). Cards and screen keep no copy of sizes or outcomes, so a full redraw can
 * be repeated at will. The Aggressive switch is the screen's own state, and the cards read it back
 * through aggressive() when their button is pressed.
 */
#include "screens/git/git_cleanup_screen.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/screen_header.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/card_list.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/expandable_card.h"
#include "kit/focus_keeper.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/outline_button.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/scan_controls.h"
#include "kit/spinner.h"
#include "kit/unreadable_label.h"
#include "kit/toggle_switch.h"
#include "theme.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// What a run took off .git: the saving in form, "grew by X" when .git grew, else none.
QString savedText(qint64 saved, const QString &form, const QString &none) {
    // Whole bytes decide the case: 1 or more fills the form, a negative value is a growth, and
    // exactly 0 falls through to none.
    if (saved >= 1)
        return form.arg(formatBytes(saved));
    // The sign is turned before formatting, so -2048 reads as "grew by" and the size of 2048
    // bytes, with no minus sign.
    if (saved < 0)
        return QStringLiteral("grew by %1").arg(formatBytes(-saved));
    return none;
}

const QColor kAccent = Palette::orange;
const QString kMerge = QStringLiteral("merge_type");

// A small dimmed caption above a bold figure.
struct StatItem {
    // Hiding this box hides caption and figure together; the value label alone is kept for changes
    // of text and colour.
    QWidget *widget;
    Label *value;
};

// Builds the pair inside one box and returns both pointers. The widgets belong to the parent
// through Qt's ownership, so a StatItem can be copied freely and must not delete anything.
StatItem statItem(const QString &caption, const QString &objectName, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new Label(caption, 10, 400, Palette::textSmall, box));
    auto *value = new Label(QString(), 14, 700, Palette::textMedium, box);
    value->setObjectName(objectName);
    column->addWidget(value);
    return {box, value};
}

QFont monospaceFont() {
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    // The list gives Qt a second choice: where Consolas is not installed, the system's own
    // fixed-width family is used, so git's columns stay aligned.
    font.setFamilies(
        {QStringLiteral("Consolas"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setPixelSize(11);
    return font;
}

// One repository: name, sizes and state in the header; figures, the GC button and git's
// output in the body, which opens when the header is pressed.
class RepoCard : public ExpandableCard {
public:
    // The base class gets two bare widgets, which buildHeader() and buildBody() then fill through
    // header() and body(). Both must run before showRepo(), since that writes to widgets of either
    // half without checking for null.
    RepoCard(AppProvider *hub, const GitCleanupScreen *screen, QWidget *parent)
        : ExpandableCard(new QWidget, new QWidget, parent), m_hub(hub), m_screen(screen) {
        setObjectName(QStringLiteral("repoCard"));
        buildHeader();
        buildBody();
    }

    // Brings the whole card in line with one repository. It runs on every redraw and for every
    // state, so each widget that can be shown, hidden or coloured is set in both directions; a
    // branch that only switches something on would leave traces of the previous state.
    void showRepo(const GitRepo &repo, bool aggressive) {
        // Only the path is kept, not the reference, because the hub's list may be replaced after
        // this call. The GC button uses it to find the repository again.
        m_path = repo.path;
        FocusKeeper::setKey(this, repo.path);
        const bool succeeded = repo.succeeded();
        // The 0 is a filler for a repository with no size after a run. The labels that receive it
        // are hidden unless the run succeeded.
        const qint64 after = repo.sizeAfter.value_or(0);
        m_tileGlyph->setGlyph(succeeded ? QStringLiteral("check_circle") : kMerge);
        m_name->setText(repo.name);
        m_pathLabel->setText(repo.path);
        // Spinner and sizes take turns in the same part of the header: while gc runs, the old
        // figures give way to the spinner.
        m_spinner->setVisible(repo.isRunning);
        m_sizes->setVisible(!repo.isRunning);
        m_sizeBefore->setText(formatBytes(repo.sizeBytes));
        m_arrow->setVisible(succeeded);
        m_sizeAfter->setVisible(succeeded);
        m_sizeAfter->setText(formatBytes(after));
        m_sizeAfter->setColor(repo.saved() < 0 ? Palette::textMedium : Palette::green);
        // The outcome shows on the closed card too: a failed run must not look like one never run.
        const bool failed = !repo.isRunning && repo.gcSucceeded == false;
        // gcSucceeded has three states: empty, false and true. An empty optional does not compare
        // equal to false, so a repository without an outcome does not count as failed, and its
        // badge stays hidden.
        m_outcome->setVisible(!repo.isRunning && repo.gcSucceeded.has_value());
        if (failed) {
            m_outcome->setText(QStringLiteral("GC failed"));
            m_outcome->setColors(Palette::softRed, Palette::withOpacity(Palette::softRed, 0.15));
        } else if (succeeded) {
            // Only space really given back is green; a .git that grew (new objects since the
            // scan) is said plainly, as a fact rather than an outcome.
            const qint64 saved = repo.saved();
            // A saving of 0 gives "Nothing to save" and a growth gives "grew by" with the size,
            // both in the dimmed tone; from 1 byte upwards the text is "Saved" with the size, in
            // green.
            m_outcome->setText(savedText(saved, QStringLiteral("Saved %1"), QStringLiteral("Nothing to save")));
            const QColor tone = saved >= 1 ? Palette::green : Palette::textSmall;
            m_outcome->setColors(tone, Palette::withOpacity(tone, 0.15));
        }
        // Failure is tested first, then success, and the accent colour is left for everything
        // else. The tile behind the glyph repeats the same choice at 15% opacity, so the two must
        // be changed together.
        m_tileGlyph->setColor(failed ? Palette::softRed : succeeded ? Palette::green : kAccent);
        m_tile->setFill(Palette::withOpacity(failed      ? Palette::softRed
                                             : succeeded ? Palette::green
                                                         : kAccent,
                                             0.15));

        m_before.value->setText(formatBytes(repo.sizeBytes));
        m_before.value->setColor(kAccent);
        m_after.widget->setVisible(succeeded);
        m_after.value->setText(formatBytes(after));
        m_after.value->setColor(repo.saved() < 0 ? Palette::textMedium : Palette::green);
        m_saved.widget->setVisible(succeeded);
        const qint64 saved = repo.saved();
        // The caption above already says "Saved", so the form is the bare figure, and a run that
        // changed nothing shows a dash.
        m_saved.value->setText(savedText(saved, QStringLiteral("%1"), QStringLiteral("\u2014")));
        m_saved.value->setColor(saved >= 1 ? Palette::green : Palette::textSmall);
        // The button stays after a failed run, which lets the user try again, and goes away while
        // gc runs or once it has succeeded.
        m_gc->setVisible(!repo.isRunning && !succeeded);
        m_gc->setLabel(aggressive ? QStringLiteral("GC Aggressive") : QStringLiteral("GC Normal"));

        const QString output = repo.gcOutput.value_or(QString());
        m_output->setVisible(!output.isEmpty());
        // Setting the text again would drop the reader's selection and scroll position, and
        // redraws are frequent, so it is replaced only when it differs.
        if (m_output->toPlainText() != output) {
            m_output->setPlainText(output);
            // The box grows with the output up to ten lines and scrolls beyond that: 3 line breaks
            // give 4 lines, 25 give 26 and are cut to 10. A closing line break counts as one more
            // line. The 34 pixels are added for the room around the text.
            const int lines = qMin(10, int(output.count(u'\n')) + 1);
            m_output->setFixedHeight(lines * m_output->fontMetrics().lineSpacing() + 34);
        }
    }

private:
    // Creates the header's widgets with placeholder texts and colours, which showRepo()
    // overwrites. All children are parented to the header widget or to a box inside it, so the
    // card's destruction removes them.
    void buildHeader() {
        QWidget *top = header();
        m_tile = new Card(Palette::withOpacity(kAccent, 0.15), Qt::transparent, 8, top);
        m_tile->setFixedSize(36, 36);
        m_tileGlyph = new GlyphLabel(kMerge, 18, kAccent, m_tile);
        auto *tileLayout = new QHBoxLayout(m_tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(m_tileGlyph, 0, Qt::AlignCenter);

        m_name = new ElidedLabel(QString(), 14, 600, Palette::textMedium, 1, top);
        m_name->setObjectName(QStringLiteral("repoName"));
        m_spinner = new Spinner(16, kAccent, top);
        m_spinner->setObjectName(QStringLiteral("repoSpinner"));
        m_sizes = new QWidget(top);
        auto *sizes = new QHBoxLayout(m_sizes);
        sizes->setContentsMargins(0, 0, 0, 0);
        sizes->setSpacing(4);
        m_sizeBefore = new Label(QString(), 13, 700, kAccent, m_sizes);
        m_sizeBefore->setObjectName(QStringLiteral("repoSize"));
        m_arrow = new GlyphLabel(QStringLiteral("arrow_forward"), 14, Palette::textSmall, m_sizes);
        m_sizeAfter = new Label(QString(), 13, 700, Palette::green, m_sizes);
        m_sizeAfter->setObjectName(QStringLiteral("repoSizeAfter"));
        sizes->addWidget(m_sizeBefore);
        sizes->addWidget(m_arrow);
        sizes->addWidget(m_sizeAfter);

        m_outcome = Badge::tinted(QString(), Palette::green, 10, 700, 0.15, top);
        m_outcome->setObjectName(QStringLiteral("gcOutcome"));
        auto *firstLine = new QHBoxLayout;
        firstLine->setSpacing(8);
        // The name alone has a stretch factor: it takes the spare width and is the one shortened
        // when the badge, spinner or sizes need room.
        firstLine->addWidget(m_name, 1);
        firstLine->addWidget(m_outcome);
        firstLine->addWidget(m_spinner);
        firstLine->addWidget(m_sizes);
        m_pathLabel = new ElidedLabel(QString(), 11, 400, Palette::textSmall, 1, top);
        // Cutting in the middle keeps both the start of the path and its last folder readable.
        m_pathLabel->setElideMode(Qt::ElideMiddle);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addLayout(firstLine);
        text->addWidget(m_pathLabel);

        auto *row = new QHBoxLayout(top);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(m_tile);
        row->addLayout(text, 1);
        // The cue that the card opens.
        m_chevron = new GlyphLabel(QStringLiteral("expand_more"), 20, Palette::textSmall, top);
        m_chevron->setObjectName(QStringLiteral("expandChevron"));
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
        // The arrow follows the signal and not a mouse press, so it is right however the card was
        // opened or closed. With the glyph label as context object, the connection ends when that
        // label is destroyed.
        connect(this, &ExpandableCard::expandedChanged, m_chevron, [this](bool open) {
            m_chevron->setGlyph(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
        });
    }

    void buildBody() {
        QWidget *b = body();
        m_before = statItem(QStringLiteral("Before"), QStringLiteral("beforeValue"), b);
        m_after = statItem(QStringLiteral("After"), QStringLiteral("afterValue"), b);
        m_saved = statItem(QStringLiteral("Saved"), QStringLiteral("savedValue"), b);
        // The repository is looked up by path at the moment of the press, since an index or
        // pointer taken earlier could refer to a list that a new scan has replaced. If the path is
        // no longer listed, the press does nothing.
        m_gc = new OutlineButton(
            QStringLiteral("GC Normal"), QStringLiteral("cleaning_services"), kAccent,
            [this] {
                for (const GitRepo &repo : m_hub->gitRepos) {
                    if (repo.path == m_path) {
                        // The mode is read from the screen now, so the run matches the switch as
                        // it stands. Returning at once avoids walking on over a list that the call
                        // may have changed.
                        m_hub->runGitGc(repo, m_screen->aggressive());
                        return;
                    }
                }
            },
            b);
        m_gc->setObjectName(QStringLiteral("gcButton"));
        auto *figures = new QHBoxLayout;
        figures->setSpacing(28);
        figures->addWidget(m_before.widget);
        figures->addWidget(m_after.widget);
        figures->addWidget(m_saved.widget);
        figures->addStretch(1);
        figures->addWidget(m_gc);

        m_output = new QPlainTextEdit(b);
        m_output->setObjectName(QStringLiteral("gcOutput"));
        m_output->setReadOnly(true);
        // This has to follow setReadOnly(), which sets the interaction flags itself. Adding the
        // keyboard flag lets the output be selected and copied without a mouse.
        m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_output->setFont(monospaceFont());
        // Without wrapping, one line of output takes one row, and showRepo() relies on that when
        // it derives the box height from the number of line breaks.
        m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_output->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 8px; padding: 6px; }")
                .arg(Palette::background.name(), Palette::textSmall.name(), Palette::border.name()));

        auto *column = new QVBoxLayout(b);
        column->setContentsMargins(14, 0, 14, 14);
        column->setSpacing(10);
        auto *divider = new QWidget(b);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::border.name()));
        column->addWidget(divider);
        column->addLayout(figures);
        column->addWidget(m_output);
    }

    AppProvider *m_hub;
    // Not owned: the screen holds the list the cards live in and so outlives them.
    const GitCleanupScreen *m_screen;
    QString m_path;
    Card *m_tile = nullptr;
    GlyphLabel *m_tileGlyph = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_pathLabel = nullptr;
    Spinner *m_spinner = nullptr;
    QWidget *m_sizes = nullptr;
    Label *m_sizeBefore = nullptr;
    GlyphLabel *m_arrow = nullptr;
    Label *m_sizeAfter = nullptr;
    Badge *m_outcome = nullptr;
    GlyphLabel *m_chevron = nullptr;
    StatItem m_before{}, m_after{}, m_saved{};
    OutlineButton *m_gc = nullptr;
    QPlainTextEdit *m_output = nullptr;
};

} // namespace

// Builds the parts from top to bottom and ends with a first redraw(). The order matters: redraw()
// uses the header, controls, progress bar, unreadable label, stack and list without null checks,
// so each must exist before it runs.
GitCleanupScreen::GitCleanupScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("gitCleanupScreen"));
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
    column->addWidget(buildBanner());

    m_stack = new QStackedWidget(this);
    m_list = new CardList(m_stack);
    // Newly added cards are blank until showRepo() has run, so growth of the list leads to another
    // redraw, which fills them.
    connect(m_list, &CardList::grew, this, [this] { redraw(); });
    m_list->setObjectName(QStringLiteral("repoList"));
    // The list is added first and so holds index 0, which syncCards() uses to switch back to it.
    // The empty state comes and goes behind it.
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);

    // Both buttons come from m_controls, so buildControls() must have run by now.
    FocusKeeper::setHome(this, {m_controls->stopButton(), m_controls->scanButton()});
    new HubRedraw(hub, this, [this] { redraw(); });
    redraw();
}

GitCleanupScreen::~GitCleanupScreen() = default;

QWidget *GitCleanupScreen::buildHeader() {
    auto *header = new ScreenHeader(kMerge, QStringLiteral("Git Repository Cleanup"), kAccent, this);
    // The header's own subtitle serves as the status line; redraw() rewrites it for each scan
    // state.
    m_status = header->subtitleLabel();
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_cleanSummary = new CleanSummary(header);
    header->titleColumn()->addWidget(m_cleanSummary);

    m_savedBadge = new Card(Palette::withOpacity(Palette::green, 0.15),
                            Palette::withOpacity(Palette::green, 0.4), 16, header);
    m_savedBadge->setObjectName(QStringLiteral("savedBadge"));
    auto *badge = new QHBoxLayout(m_savedBadge);
    badge->setContentsMargins(12, 6, 14, 6);
    badge->setSpacing(6);
    badge->addWidget(new GlyphLabel(QStringLiteral("trending_down"), 16, Palette::green, m_savedBadge));
    m_savedText = new Label(QString(), 13, 700, Palette::green, m_savedBadge);
    m_savedText->setObjectName(QStringLiteral("savedText"));
    badge->addWidget(m_savedText);

    header->addTrailing(m_savedBadge);
    return header;
}

QWidget *GitCleanupScreen::buildControls() {
    m_path = new PathField(QString(), QStringLiteral("Root folder to scan\u2026"),
                           QStringLiteral("Select folder"), this);
    m_path->setObjectName(QStringLiteral("pathField"));
    auto *controls = new ScanControls(
        m_path,
        [this] {
            // A scan starts only when the field yields a root; otherwise the press never reaches
            // the hub.
            if (const auto root = m_path->takeRoot())
                m_hub->startGitScan(*root);
        },
        [this] { m_hub->stopGitScan(); }, this);
    m_controls = controls;

    auto *box = new Card(Palette::surface, Palette::border, 10, controls);
    box->setFixedHeight(Metrics::buttonHeight);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 10, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new Label(QStringLiteral("Aggressive"), 12, 600, Palette::textMedium, box));
    m_switch = new ToggleSwitch(kAccent, box);
    m_switch->setObjectName(QStringLiteral("aggressiveSwitch"));
    boxRow->addWidget(m_switch);
    // The redraw is needed because the label of each card's GC button names the mode.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        _aggressive = on;
        redraw();
    });

    // The mode is read when the button is pressed, not when it is built, so it is the switch's
    // current position that counts.
    m_gcAll = new GradientButton(
        QStringLiteral("GC All Repos"), QStringLiteral("cleaning_services"),
        [this] { m_hub->runGcAllRepos(_aggressive); }, controls);
    m_gcAll->setObjectName(QStringLiteral("gcAllButton"));

    controls->addChooser(box);
    controls->addAction(m_gcAll);
    return controls;
}

QWidget *GitCleanupScreen::buildBanner() {
    auto *banner = new Card(Palette::withOpacity(Palette::green, 0.08),
                            Palette::withOpacity(Palette::green, 0.3), 10, this);
    banner->setObjectName(QStringLiteral("safeBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    // Aligned to the top, the glyph stays beside the first line when the text wraps in a narrow
    // window.
    row->addWidget(new GlyphLabel(QStringLiteral("check_circle"), 18, Palette::green, banner), 0,
                   Qt::AlignTop);
    auto *text =
        new Label(QStringLiteral("SAFE: git gc compresses history and removes unreachable objects. No "
                                 "data is lost \u2014 your commits and branches are preserved."),
                  12, 400, Palette::green, banner);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return banner;
}

// Brings the screen in line with the hub. It takes no hint of what changed and recomputes
// everything, so any event may trigger it.
void GitCleanupScreen::redraw() {
    const bool scanning = m_hub->gitScanState == ScanState::scanning;
    const bool done = m_hub->gitScanState == ScanState::done;
    const QList<GitRepo> &repos = m_hub->gitRepos;

    if (scanning)
        m_status->setText(QStringLiteral("Scanning \u2014 %1 found\u2026")
                              .arg(countOf(repos.size(), QStringLiteral("repo"), QStringLiteral("repos"))));
    else if (done)
        m_status->setText(QStringLiteral("%1 \u2022 %2 in .git folders")
                              .arg(countOf(repos.size(), QStringLiteral("repo"), QStringLiteral("repos")),
                                   formatBytes(m_hub->totalGitSize())));
    else
        m_status->setText(QStringLiteral("Find git repos and compress with git gc"));

    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("git")));
    // Counts successes and adds up savings apart from each other. With one repository that saved
    // 30 MB and another that grew by 10 MB, the sum is 30 MB, not 20, while both count as
    // succeeded.
    qint64 saved = 0;
    int succeeded = 0;
    for (const GitRepo &repo : repos) {
        if (repo.succeeded()) {
            ++succeeded;
            saved += std::max<qint64>(0, repo.saved()); // a .git that grew takes nothing off
        }
    }
    // Successful runs that freed nothing leave the sum at 0, and then the badge stays hidden
    // whatever the count is.
    m_savedBadge->setVisible(saved > 0);
    m_savedText->setText(
        QStringLiteral("%1 saved (%2/%3)").arg(formatBytes(saved)).arg(succeeded).arg(repos.size()));

    m_controls->setScanning(scanning);
    // Offered only once the scan is done and has found something, so a run over all repositories
    // cannot be started here on a list still being filled.
    m_gcAll->setVisible(done && !repos.isEmpty());
    m_progress->setVisible(scanning);
    showUnreadable(m_unreadable, m_hub->gitUnreadable.get());
    syncCards();
}

// Matches the cards to the hub's list, refreshes each one, then decides whether the stack shows
// the list or an empty state.
void GitCleanupScreen::syncCards() {
    const QList<GitRepo> &repos = m_hub->gitRepos;
    // A new scan replaced the list: the old cards go. Within one scan the list only grows.
    const bool reset = m_cardsGeneration != m_hub->gitListGeneration;
    // Remembered right after the comparison, so that one new scan resets the cards once; later
    // redraws of the same scan keep them, and with them their open or closed state.
    m_cardsGeneration = m_hub->gitListGeneration;
    m_list->sync(repos.size(), reset, [this](QWidget *parent) { return new RepoCard(m_hub, this, parent); });
    // Card i shows repository i, and the loop runs over the cards present, which may be fewer than
    // the repositories. The cast holds because the factory above is the list's one source of cards
    // and makes RepoCard objects.
    for (qsizetype i = 0; i < m_list->count(); ++i)
        static_cast<RepoCard *>(m_list->cardAt(i))->showRepo(repos.at(i), _aggressive);

    // -1 means there are repositories to list, 1 a finished scan that found none, and 0 an empty
    // list in any other state.
    const int emptyKind = repos.isEmpty() ? (m_hub->gitScanState == ScanState::done ? 1 : 0) : -1;
    // The empty state is rebuilt only when its kind changes, not on each redraw. The field starts
    // at -1, so the first redraw with an empty list goes from -1 to 0 and creates the hint.
    if (emptyKind != m_emptyKind) {
        m_emptyKind = emptyKind;
        // Deleting the widget also takes it out of the stack. The pointer is cleared at once
        // because the list case creates no successor and the cast below would otherwise read a
        // dead object.
        delete m_empty;
        m_empty = nullptr;
        if (emptyKind >= 0) {
            m_empty = new EmptyState(kMerge,
                                     emptyKind == 1 ? QStringLiteral("No git repositories found.")
                                                    : QStringLiteral("Enter a folder path and click Scan."),
                                     QString(), m_stack);
            m_empty->setObjectName(QStringLiteral("emptyState"));
            m_stack->addWidget(m_empty);
            m_stack->setCurrentWidget(m_empty);
        } else {
            m_stack->setCurrentIndex(0);
        }
    }
    // Runs on every redraw, outside the block above, because the root error can change while the
    // kind stays 1. With the list showing, the pointer is null, the cast gives null and nothing
    // happens.
    if (auto *empty = qobject_cast<EmptyState *>(m_empty))
        m_path->showProblem(empty, emptyKind == 1 ? m_hub->gitRootError : QString());
}

} // namespace quenra::ui
