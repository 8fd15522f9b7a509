/*
 * Builds the quick-scan page once in the constructor and from then on makes it match the hub's
 * public fields in redraw(), which is handed to HubRedraw. Buttons, chips and row check boxes pass
 * the user's wish to the hub instead of editing the page, and the outcome appears with a later
 * redraw. Cards are reused between redraws and reach their finding through an index into the hub's
 * list, so that index has to be refreshed whenever the list or the filter changes. Cleaning passes
 * through a confirmation that lists the folders, while the details dialog opens without blocking
 * and gets the AI's text later through a future.
 */
#include "screens/fastscan/fast_scan_screen.h"

#include "fastscan/suggested_location_filter.h"
#include "fs/format_bytes.h"
#include "fs/nesting.h"
#include "fs/qt_path.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/gradient_button.h"
#include "kit/screen_header.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/check_box.h"
#include "kit/confirm_dialog.h"
#include "kit/dark_dialog.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/filter_chip.h"
#include "kit/flow_layout.h"
#include "kit/focus_keeper.h"
#include "kit/hub_redraw.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "kit/outline_button.h"
#include "kit/plural.h"
#include "kit/spinner.h"
#include "kit/text_button.h"
#include "theme.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// A QColor made from a QRgb value ignores the top byte and is opaque, so transparent variants have
// to come from Palette::withOpacity.
const QColor kCaution{0xFFFFB300};
const QColor kRisky{0xFFFF5252};
// The fallback for a safety word or category that is not recognised, and the colour of a card's
// tags until its first fill.
const QColor kNeutral{0xFF8888AA};
const QColor kAiModels{0xFF9C27B0};

// One filter chip: the text it shows and the category string that findings are matched against.
struct ChipInfo {
    const char *label;
    const char *value; // nullptr: all
};
// Order matters: the constructor makes m_chips by walking this table and redraw() pairs the two by
// position, so m_chips[1] stands for "flutter". A new category also needs a branch in
// categoryColor(), or its tag stays neutral.
const ChipInfo kChips[] = {{"All", nullptr},         {"Flutter", "flutter"},     {"Android", "android"},
                           {"Cache", "cache"},       {"AI Models", "ai_models"}, {"Developer", "developer"},
                           {"Community", "community"}};

// An amber panel headed "AI Analysis"; its content goes into *column below the heading.
Card *aiPanel(QWidget *parent, QVBoxLayout **column) {
    // The layout installs itself on the panel and goes with it, so the caller borrows both
    // pointers and deletes neither.
    auto *panel =
        new Card(Palette::withOpacity(kCaution, 0.08), Palette::withOpacity(kCaution, 0.3), 12, parent);
    *column = new QVBoxLayout(panel);
    (*column)->setContentsMargins(14, 12, 14, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(new GlyphLabel(QStringLiteral("auto_awesome"), 16, kCaution, panel));
    head->addWidget(new Label(QStringLiteral("AI Analysis"), 13, 700, kCaution, panel), 1);
    (*column)->addLayout(head);
    return panel;
}

// A finding's details with the AI's explanation of the folder.
class DetailsDialog : public DarkDialog {
public:
    // The item is read during construction alone; the continuation below uses nothing of it, so
    // the hub may replace its list while the dialog is open.
    DetailsDialog(AppProvider *hub, const FastScanItem &item, QWidget *parent) : DarkDialog(parent) {
        setObjectName(QStringLiteral("fastScanDetails"));
        setFixedWidth(420);
        setHeading(item.name);
        const QColor safety = FastScanScreen::safetyColor(item.safety);
        auto *tagRow = new QHBoxLayout;
        tagRow->addWidget(Badge::tinted(item.safety.toUpper(), safety, 10, 700, 0.2, this));
        tagRow->addStretch(1);
        body()->addLayout(tagRow);
        for (const QString &line :
             {QStringLiteral("Path: ") + item.path, QStringLiteral("Size: ") + formatBytes(item.sizeBytes),
              QStringLiteral("Category: ") + item.category}) {
            auto *label = new Label(line, 12, 400, Palette::textSmall, this);
            label->setWordWrap(true);
            // Lets the user copy the path out of the dialog.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            body()->addWidget(label);
        }
        QVBoxLayout *column = nullptr;
        Card *panel = aiPanel(this, &column);
        // Spinner and text share one panel and swap places when the answer arrives. Wrapping the
        // spinner row in a widget lets a single hide() remove all of it.
        m_loading = new QWidget(panel);
        auto *loadingRow = new QHBoxLayout(m_loading);
        loadingRow->setContentsMargins(0, 0, 0, 0);
        loadingRow->addWidget(new Spinner(14, kCaution, m_loading));
        loadingRow->addWidget(
            new Label(QStringLiteral("Analyzing folder..."), 12, 400, Palette::textSmall, m_loading), 1);
        column->addWidget(m_loading);
        m_text = new Label(QString(), 13, 400, Palette::textMedium, panel);
        m_text->setObjectName(QStringLiteral("folderInfo"));
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Hidden while empty, so that it takes no room under the spinner.
        m_text->hide();
        column->addWidget(m_text);
        body()->addWidget(panel);
        connect(addAction(QStringLiteral("Close"), Palette::primary, QStringLiteral("closeButton")),
                &QAbstractButton::clicked, this, &QDialog::accept);

        // The user can close the dialog before the answer comes, and openDetails() has it deleted
        // on close. The guarded pointer turns null then, and the continuation returns without
        // touching the labels.
        QPointer<DetailsDialog> self(this);
        // Passing the dialog as context runs the continuation in the dialog's thread, which is
        // required because it changes widgets.
        hub->getFolderInfo(item.path).then(this, [self](const QString &text) {
            if (!self)
                return;
            // The spinner goes whether or not there is a text; an empty answer is replaced by a
            // fixed sentence rather than leaving an empty panel.
            self->m_loading->hide();
            const QString shown = text.isEmpty() ? QString::fromUtf8("لا تتوفر بيانات تحليل.") : text;
            // Each answer is laid out by its own direction: Arabic from the right, English from the left.
            self->m_text->setAlignment(Qt::AlignTop);
            self->m_text->setParagraph(shown);
            self->m_text->show();
        });
    }

private:
    // Visible from construction until the answer arrives; m_text is the reverse.
    QWidget *m_loading;
    Label *m_text;
};

} // namespace

// One finding's card; refreshed in place on every redraw.
class FastScanRow : public Card {
public:
    // Lays out every part a card may need, with empty texts and neutral colours. Nothing here
    // depends on a finding, which is what lets fill() move the card from one finding to another.
    FastScanRow(QWidget *parent) : Card(Palette::surface, Palette::border, 12, parent) {
        setObjectName(QStringLiteral("findingCard"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 8, 10);
        row->setSpacing(10);
        check = new CheckBox(QString(), this);
        check->setObjectName(QStringLiteral("findingCheck"));
        row->addWidget(check, 0, Qt::AlignVCenter);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        auto *title = new QHBoxLayout;
        title->setSpacing(8);
        name = new ElidedLabel(QString(), 14, 600, Palette::white, 1, this);
        name->setObjectName(QStringLiteral("findingName"));
        title->addWidget(name, 1);
        category = Badge::tinted(QString(), kNeutral, 9, 700, 0.15, this);
        category->setObjectName(QStringLiteral("categoryTag"));
        title->addWidget(category);
        safetyIcon = new GlyphLabel(QString(), 12, kNeutral, this);
        title->addWidget(safetyIcon);
        safety = Badge::tinted(QString(), kNeutral, 9, 700, 0.15, this);
        safety->setObjectName(QStringLiteral("safetyTag"));
        title->addWidget(safety);
        // Spinner, check mark and size sit side by side in the title row, and fill() shows exactly
        // one of them.
        spinner = new Spinner(16, kCaution, this);
        title->addWidget(spinner);
        done = new GlyphLabel(QStringLiteral("check_circle"), 18, Palette::green, this);
        done->setObjectName(QStringLiteral("cleanedMark"));
        title->addWidget(done);
        size = new Label(QString(), 13, 700, kCaution, this);
        size->setObjectName(QStringLiteral("findingSize"));
        title->addWidget(size);
        column->addLayout(title);
        desc = new ElidedLabel(QString(), 11, 400, Palette::whiteAlpha(0.45), 1, this);
        desc->setObjectName(QStringLiteral("findingDesc"));
        column->addWidget(desc);
        failure = new ElidedLabel(QString(), 11, 400, kRisky, 4, this);
        failure->setObjectName(QStringLiteral("findingFailure"));
        column->addWidget(failure);
        row->addLayout(column, 1);
        info = new IconButton(QStringLiteral("info_outline"), Palette::textSmall, 18, this);
        info->setObjectName(QStringLiteral("detailsButton"));
        info->setToolTip(QStringLiteral("Folder details"));
        row->addWidget(info, 0, Qt::AlignVCenter);
    }

protected:
    // The whole card is the check box's target, as its outline suggests.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // Accepting the press makes the card receive the release as well, so a press dragged off the
    // card and let go outside toggles nothing. The isEnabled() test is needed because toggle()
    // also works on a disabled button. The toggle emits the same signal as a click on the box
    // itself, so the hub hears of both in one way.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            check->isEnabled())
            check->toggle();
    }

public:
    // inside: the finding whose folder holds this one, if any; its bytes are counted there.
    void fill(const FastScanItem &item, int itemIndex, const QString &inside = {}) {
        // The toggled and details handlers read this at click time. Without the update a reused
        // card would act on the finding it showed before.
        index = itemIndex;
        // Rows are reused in list order: the key follows the finding a row shows now.
        FocusKeeper::setKey(this, item.path);
        // The tick comes from the hub here. If setChecked() were allowed to emit toggled, a card
        // passing from a ticked finding to an unticked one would report that to the hub as a
        // user's choice, in the middle of a redraw.
        check->blockSignals(true);
        check->setChecked(item.isSelected);
        check->blockSignals(false);
        // A finding holding nothing can still be unticked, never ticked.
        check->setEnabled(item.selectable() || (item.isSelected && !item.isCleaning));
        name->setText(item.name);
        const QColor cat = FastScanScreen::categoryColor(item.category);
        category->setText(item.category.toUpper());
        category->setColors(cat, Palette::withOpacity(cat, 0.15));
        // Colour and glyph go by the canonical safety word, but the tag shows the finding's own
        // text in capitals, so an unknown word stays readable beside the "help" glyph.
        const QColor safe = FastScanScreen::safetyColor(item.safety);
        safetyIcon->setGlyph(FastScanScreen::safetyGlyph(item.safety));
        safetyIcon->setColor(safe);
        safety->setText(item.safety.toUpper());
        safety->setColors(safe, Palette::withOpacity(safe, 0.15));
        // The three visibility rules exclude each other. While cleaning, the spinner shows; a
        // cleaned finding with 0 bytes shows the mark; if a later measurement gives 4096 bytes,
        // the mark yields to the size.
        spinner->setVisible(item.isCleaning);
        // Once something is there again, its size says so instead of the mark.
        const bool showDone = !item.isCleaning && item.cleaned() && item.sizeBytes <= 0;
        done->setVisible(showDone);
        size->setVisible(!item.isCleaning && !showDone);
        // An estimate that stopped at the cap is a floor until it is measured in full.
        size->setText(formatBytes(item.sizeBytes) + (item.sizeCapped ? QStringLiteral("+") : QString()));
        desc->setText(inside.isEmpty() ? item.desc
                                       : item.desc + QStringLiteral(" · inside ") + inside);
        // A failure left from an earlier clean is held back while the next one runs.
        const bool failed = !item.isCleaning && !item.cleanFailure.isEmpty();
        failure->setVisible(failed);
        failure->setText(item.cleanFailure);
        // The first match wins, so the order is the priority: running, failed, cleaned, selected.
        // A selected finding whose clean failed gets a red outline but keeps the selection tint,
        // since the fill below looks at isSelected alone.
        const QColor outline = item.isCleaning   ? kCaution
                               : failed          ? kRisky
                               : item.cleaned()  ? Palette::green
                               : item.isSelected ? Palette::primary
                                                 : Palette::border;
        // This condition repeats the states of the chain above; a state added there but not here
        // would be drawn at full strength instead of 0.6. The plain border colour is left as the
        // palette gives it.
        setBorder(item.isCleaning || failed || item.cleaned() || item.isSelected
                      ? Palette::withOpacity(outline, 0.6)
                      : outline);
        setFill(item.isSelected ? Palette::withOpacity(Palette::primary, 0.06) : Palette::surface);
    }

    // Position in the hub's fastScanItems, not among the cards on screen; the two differ once a
    // filter is on. It is -1 until the first fill, a value openDetails() rejects.
    int index = -1;
    QCheckBox *check;
    ElidedLabel *name;
    Badge *category;
    GlyphLabel *safetyIcon;
    Badge *safety;
    Spinner *spinner;
    GlyphLabel *done;
    Label *size;
    ElidedLabel *desc;
    ElidedLabel *failure;
    IconButton *info;
};

// The text is put in canonical form first, so callers may pass a finding's safety as it stands.
// Unrecognised text gives the neutral colour instead of passing for safe.
QColor FastScanScreen::safetyColor(const QString &text) {
    const QString safety = FastScanItem::canonicalSafety(text);
    if (safety == u"safe")
        return Palette::green;
    if (safety == u"caution")
        return kCaution;
    if (safety == u"risky")
        return kRisky;
    return kNeutral;
}

// Compares the category exactly as given, case included. The strings are those in kChips, and
// anything else is neutral.
QColor FastScanScreen::categoryColor(const QString &category) {
    if (category == u"flutter")
        return Palette::primary;
    if (category == u"android")
        return Palette::green;
    if (category == u"cache")
        return kCaution;
    if (category == u"ai_models")
        return kAiModels;
    if (category == u"community")
        return Palette::positive;
    if (category == u"developer")
        return Palette::lightBlue;
    return kNeutral;
}

// Knows the same three words as safetyColor(); a new safety level has to be added to both, or
// colour and glyph will disagree.
QString FastScanScreen::safetyGlyph(const QString &text) {
    const QString safety = FastScanItem::canonicalSafety(text);
    if (safety == u"safe")
        return QStringLiteral("check_circle");
    if (safety == u"caution")
        return QStringLiteral("warning");
    if (safety == u"risky")
        return QStringLiteral("dangerous");
    return QStringLiteral("help");
}

// Widgets are made here without their changing texts and visibility, which redraw() supplies. No
// cards are made either; those appear as findings do.
FastScanScreen::FastScanScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("fastScanScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                             Metrics::pagePadding);
    page->setSpacing(14);

    // Header: badge, title and status line, selection pill.
    auto *header = new ScreenHeader(QStringLiteral("bolt"), QStringLiteral("Fast Scan"), Palette::primary, this);
    m_subtitle = header->subtitleLabel();
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    // After a clean: what it freed and what failed, as History records it.
    m_cleanSummary = new CleanSummary(this);
    header->titleColumn()->addWidget(m_cleanSummary);
    m_selectedPill = Badge::tinted(QString(), kRisky, 12, 700, 0.15, this);
    m_selectedPill->setObjectName(QStringLiteral("selectedPill"));
    header->addTrailing(m_selectedPill);
    page->addWidget(header);

    // Actions: the scan's own first, the helpers at the right end; at narrow widths the helpers
    // wrap below rather than any label being cut.
    auto *actionBar = new QWidget(this);
    actionBar->setObjectName(QStringLiteral("actionBar"));
    auto *actions = new FlowLayout(10, 10, actionBar);
    // The helpers wrap as one, so that they stay side by side.
    m_helpers = new QWidget(actionBar);
    auto *helpers = new QHBoxLayout(m_helpers);
    helpers->setContentsMargins(0, 0, 0, 0);
    helpers->setSpacing(10);
    // The button lambda captures this pointer by reference, so changing it redirects where later
    // buttons go. The layout also reparents each button to its own widget, whatever parent it was
    // built with.
    QLayout *into = actions;
    const auto button = [this, &into](const QString &label, const QString &icon, const QColor &color,
                                      const QString &name, std::function<void()> onTap) {
        auto *b = new OutlineButton(label, icon, color, std::move(onTap), this);
        b->setObjectName(name);
        into->addWidget(b);
        return b;
    };
    m_scan = new GradientButton(QStringLiteral("Fast Scan"), QStringLiteral("bolt"),
                                [this] { m_hub->startFastScan(); }, this);
    m_scan->setObjectName(QStringLiteral("fastScanButton"));
    actions->addWidget(m_scan);
    m_stop = new GradientButton(QStringLiteral("Stop"), QStringLiteral("stop"), [this] { m_hub->stopFastScan(); },
                                this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setDestructive(true);
    actions->addWidget(m_stop);
    m_selectSafe =
        button(QStringLiteral("Select All Safe"), QStringLiteral("check_circle"), Palette::positive,
               QStringLiteral("selectAllSafeButton"), [this] { m_hub->selectAllSafeFastScan(); });
    m_deselect = button(QStringLiteral("Deselect All"), QStringLiteral("deselect"), Palette::textSmall,
                        QStringLiteral("deselectAllButton"), [this] { m_hub->deselectAllFastScan(); });
    m_clean = button(QStringLiteral("Clean Selected"), QStringLiteral("cleaning_services"), kRisky,
                     QStringLiteral("cleanSelectedButton"), [this] { confirmClean(); });
    actions->addStretch();
    actions->addWidget(m_helpers);
    // From here on button() fills the helpers' row; a button that belongs with the scan actions
    // has to be created above this line.
    into = helpers;
    m_aiSuggest = button(QStringLiteral("AI Suggest"), QStringLiteral("auto_awesome"), kCaution,
                         QStringLiteral("aiSuggestButton"), [this] { m_hub->getAiSuggestions(); });
    m_community = button(QStringLiteral("Community Paths"), QStringLiteral("cloud_download"), Palette::blue,
                         QStringLiteral("communityButton"), [this] { m_hub->downloadCommunityPaths(); });
    page->addWidget(actionBar);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    // Equal minimum and maximum of 0 make the bar a moving busy indicator, as no percentage is
    // shown for a scan.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    page->addWidget(m_progress);

    // Shared and suggested locations that were left out as unsafe.
    m_ignored = new Label(QString(), 12, 400, Palette::textSmall, this);
    m_ignored->setObjectName(QStringLiteral("ignoredNote"));
    page->addWidget(m_ignored);

    // The AI's status text.
    QVBoxLayout *aiColumn = nullptr;
    m_aiBox = aiPanel(this, &aiColumn);
    m_aiBox->setObjectName(QStringLiteral("aiBox"));
    m_aiText = new Label(QString(), 12, 400, Palette::textMedium, m_aiBox);
    m_aiText->setObjectName(QStringLiteral("aiMessage"));
    m_aiText->setWordWrap(true);
    m_aiText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *aiScroll = new QScrollArea(m_aiBox);
    aiScroll->setWidget(m_aiText);
    // Lets the label take the viewport's width, so that long text wraps and then scrolls
    // vertically within the 100 pixel limit.
    aiScroll->setWidgetResizable(true);
    aiScroll->setFrameShape(QFrame::NoFrame);
    aiScroll->setMaximumHeight(100);
    aiScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    aiColumn->addWidget(aiScroll);
    page->addWidget(m_aiBox);

    // Category chips.
    m_chipRow = new QWidget(this);
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const ChipInfo &info : kChips) {
        auto *chip = new FilterChip(QString::fromUtf8(info.label), m_chipRow);
        chip->setObjectName(QStringLiteral("chip_") + QString::fromUtf8(info.value ? info.value : "all"));
        // An empty optional means no filter, which is how "All" clears it. The handler captures
        // the value by copy because this variable ends with the loop pass.
        const std::optional<QString> value =
            info.value ? std::optional<QString>(QString::fromUtf8(info.value)) : std::nullopt;
        connect(chip, &QAbstractButton::clicked, this, [this, value] { m_hub->setFastScanFilter(value); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    page->addWidget(m_chipRow);

    // The findings, or the empty state.
    m_body = new QStackedWidget(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("findingList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listHolder = new QWidget(scroll);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 6, 0);
    m_list->setSpacing(8);
    // The stretch must stay last: redraw() inserts cards before it, which keeps a short list
    // packed at the top.
    m_list->addStretch(1);
    scroll->setWidget(listHolder);
    // Page 0 of the stack is the list and page 1 the empty state; redraw() switches by these
    // numbers, so the order of the two addWidget() calls counts.
    m_body->addWidget(scroll);
    m_empty = new EmptyState(QStringLiteral("bolt"), QString(), QString(), m_body);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_body->addWidget(m_empty);
    page->addWidget(m_body, 1);

    // "Fast Scan" and "Stop" give way to each other; "Clean Selected" goes once nothing is chosen.
    FocusKeeper::setHome(this, {m_stop, m_scan});
    // Both calls come last because redraw() uses the widgets made above. The direct call fills the
    // page at once, without waiting for the hub to change.
    new HubRedraw(hub, this, [this] { redraw(); });
    redraw();
}

// Recomputes the whole page from the hub and carries over nothing from the previous run except the
// cards kept for reuse.
void FastScanScreen::redraw() {
    const QList<FastScanItem> &items = m_hub->fastScanItems;
    const bool scanning = m_hub->fastScanState == ScanState::scanning;
    int selected = 0;
    // A folder inside another finding (or listed twice) adds its bytes once.
    QStringList paths, selectedPaths;
    QList<qint64> sizes, selectedSizes;
    // Goes through all findings, not just those the filter lets through. Totals and selection
    // therefore stay the same when a chip is pressed, and ticked findings that are filtered out
    // still count, as they do in confirmClean().
    for (const FastScanItem &item : items) {
        paths << item.path;
        sizes << item.sizeBytes;
        if (item.isSelected) {
            ++selected;
            selectedPaths << item.path;
            selectedSizes << item.sizeBytes;
        }
    }
    // The two lists run in parallel, one size per path. With /a at 100 MB and /a/b at 30 MB inside
    // it, the total is 100 MB, not 130.
    const qint64 totalBytes = fs::countedOnce(paths, sizes);
    // Nesting is judged among the ticked findings alone. If /a/b is ticked and /a is not, its 30
    // MB must count here although they added nothing to the full total.
    const qint64 selectedBytes = fs::countedOnce(selectedPaths, selectedSizes);
    const bool stopped = m_hub->scanStopped(m_hub->fastScanState);
    if (scanning)
        m_subtitle->setText(QStringLiteral("Scanning common paths..."));
    else if (!items.isEmpty())
        m_subtitle->setText(QStringLiteral("%1%2 found • %3 total")
                                .arg(stopped ? QStringLiteral("Stopped — partial results • ") : QString(),
                                     countOf(items.size(), QStringLiteral("item"), QStringLiteral("items")),
                                     formatBytes(totalBytes)));
    else if (stopped)
        m_subtitle->setText(QStringLiteral("Stopped — partial results"));
    else
        m_subtitle->setText(QStringLiteral("Quick scan of known cache & junk locations"));
    // Takes in findings that have an outcome, good or bad. One with no value in isCleaned was not
    // cleaned yet, and one being cleaned again is left out until it finishes.
    CleanTally tally;
    for (const FastScanItem &item : items) {
        if (item.isCleaned.has_value() && !item.isCleaning)
            tally.add(item.freedBytes, item.cleaned());
    }
    m_cleanSummary->setTally(tally);
    m_selectedPill->setVisible(selected > 0);
    // The number counts ticked findings and the size counts folders once, so ticking both /a and
    // /a/b from the example above reads "2 selected" with 100 MB.
    m_selectedPill->setText(QStringLiteral("%1 selected • %2").arg(selected).arg(formatBytes(selectedBytes)));

    m_scan->setVisible(!scanning);
    m_stop->setVisible(scanning);
    m_selectSafe->setVisible(!scanning && !items.isEmpty());
    m_deselect->setVisible(!scanning && !items.isEmpty());
    m_clean->setVisible(selected > 0);
    m_aiSuggest->setVisible(!scanning);
    m_aiSuggest->setLabel(m_hub->aiBusy ? QStringLiteral("AI Thinking...") : QStringLiteral("AI Suggest"));
    m_aiSuggest->setEnabled(!m_hub->aiBusy);
    m_community->setVisible(!scanning);
    m_helpers->setVisible(!scanning);
    m_progress->setVisible(scanning);
    m_ignored->setText(SuggestedLocationFilter::ignoredText(m_hub->fastScanIgnored));
    m_ignored->setVisible(m_hub->fastScanIgnored > 0);
    m_aiBox->setVisible(!m_hub->aiMessage.isEmpty());
    m_aiText->setText(m_hub->aiMessage);

    m_chipRow->setVisible(!items.isEmpty());
    // Chips follow the hub's filter, not their own last click. Their handler listens to clicked,
    // which setChecked() does not emit, so this loop cannot change the filter.
    for (int i = 0; i < m_chips.size(); ++i) {
        const char *value = kChips[i].value;
        const bool on =
            value ? m_hub->fastScanFilter == QString::fromUtf8(value) : !m_hub->fastScanFilter.has_value();
        m_chips[i]->setChecked(on);
    }

    // An empty page after a scan says what the scan found, not how to start one.
    const bool scanned = m_hub->fastScanState == ScanState::done;
    m_empty->setTitle(!scanned ? QStringLiteral("Press Fast Scan to begin")
                      : stopped ? QStringLiteral("Stopped — partial results")
                                : QStringLiteral("Nothing to clean in the known locations"));
    m_empty->setSubtitle(!scanned  ? QStringLiteral("Scans 30+ common cache & junk locations instantly")
                         : stopped ? QStringLiteral("The scan stopped before it found anything")
                                   : QStringLiteral("Every location Fast Scan knows is empty or absent here"));
    // Looks at all findings, not the filtered ones: a category without matches gives an empty list
    // under the chips rather than the "nothing found" page. During a scan the list page stays up
    // even before the first finding.
    m_body->setCurrentIndex(items.isEmpty() && !scanning ? 1 : 0);
    // Rows are kept and refilled; only the count changes the layout.
    QList<int> visible;
    // Collects positions in the hub's list. With categories flutter, cache, cache and the "cache"
    // filter this gives 1 and 2, so the first card shows finding 1.
    for (int i = 0; i < items.size(); ++i) {
        if (!m_hub->fastScanFilter || items.at(i).category == *m_hub->fastScanFilter)
            visible << i;
    }
    while (m_rows.size() < visible.size()) {
        auto *row = new FastScanRow(m_list->parentWidget());
        // The handlers capture the card and read its index when clicked; capturing the number
        // itself would tie them to the finding the card was created for.
        connect(row->check, &QCheckBox::toggled, this,
                [this, row](bool on) { m_hub->setFastScanSelected(row->index, on); });
        connect(row->info, &QAbstractButton::clicked, this, [this, row] { openDetails(row->index); });
        // The number of cards so far is also the position just before the stretch, so this has to
        // run before the card is appended to m_rows.
        m_list->insertWidget(m_rows.size(), row);
        m_rows << row;
    }
    while (m_rows.size() > visible.size())
        delete m_rows.takeLast();
    // Worked out over every finding, so it is indexed by position in the hub's list, and the
    // "inside" note can name a folder whose own card is filtered out. A value of -1 means no other
    // finding holds this one.
    const QList<int> held = fs::containers(paths);
    for (int i = 0; i < visible.size(); ++i) {
        const int at = visible.at(i);
        const int outer = held.value(at, -1);
        m_rows[i]->fill(items.at(at), at, outer >= 0 ? items.at(outer).name : QString());
    }
}

void FastScanScreen::confirmClean() {
    // What the clean will empty: the selected findings it will take, each folder once.
    QStringList paths;
    QList<qint64> sizes;
    // These conditions have to match what the hub's clean takes, or the dialog would promise
    // something else. When a path is listed twice the first entry and its size are kept; the
    // comparison uses kPathCase, so spellings that name one folder are not listed separately.
    for (const FastScanItem &item : m_hub->fastScanItems) {
        if (!item.isSelected || !item.selectable() ||
            paths.contains(item.path, fs::kPathCase))
            continue;
        paths << item.path;
        sizes << item.sizeBytes;
    }
    // Reached when findings are ticked but none can be cleaned. The leftover ticks are dropped
    // instead of asking about zero items, which also hides "Clean Selected" at the next redraw.
    if (paths.isEmpty()) {
        m_hub->deselectAllFastScan();
        return;
    }
    // Built from the reduced list, so "(inside ...)" refers to another folder in this same clean
    // and the indexes match paths, not the hub's list.
    const QList<int> held = fs::containers(paths);
    QStringList lines;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QString line = QDir::toNativeSeparators(paths.at(i)) + QStringLiteral(" — ") + formatBytes(sizes.at(i));
        if (held.value(i, -1) >= 0)
            line += QStringLiteral(" (inside ") + QDir::toNativeSeparators(paths.at(held.at(i))) + u')';
        lines << line;
    }
    // The folder lines are appended after arg() has run, so a "%1" in a folder name is not
    // mistaken for a placeholder. The size counts nested folders once and can be smaller than the
    // sum of the lines.
    QString message =
        QStringLiteral("Clean %1 (%2)?\n\nThis will delete cache and temporary "
                       "files. Most are safe to remove.\n\nFolders to empty:\n")
            .arg(countOf(paths.size(), QStringLiteral("selected item"), QStringLiteral("selected items")),
                 formatBytes(fs::countedOnce(paths, sizes))) +
        lines.join(u'\n');
    // The paths gathered above serve the message alone; the hub is given no list and works from
    // its own selection.
    if (ConfirmDialog::ask(this, QStringLiteral("Confirm Clean"), message, QStringLiteral("Clean"), kRisky))
        m_hub->cleanSelectedFastScan();
}

// The range check covers a card not yet filled (-1) and an index past the end after the hub's list
// has shrunk.
void FastScanScreen::openDetails(int index) {
    if (index < 0 || index >= m_hub->fastScanItems.size())
        return;
    auto *dialog = new DetailsDialog(m_hub, m_hub->fastScanItems.at(index), this);
    // open() returns at once, so the dialog has to live on the heap and delete itself when closed.
    // That is also why its AI continuation must cope with the dialog being gone.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace quenra::ui
