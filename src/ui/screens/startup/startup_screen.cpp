/*
 * Shows the hub's startup entries as a list that can be narrowed to one source. Filter clicks and
 * the callback given to HubRedraw both end in refresh, which takes everything it shows from the
 * hub and the current filter: subtitle, error, chip counts, and which of spinner, empty text or
 * list is visible. It has the rows rebuilt only when the entries or the filter differ from those
 * of the last build. Each row opens and closes its own details, and that state is lost when the
 * row is replaced.
 */
#include "screens/startup/startup_screen.h"

#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/empty_state.h"
#include "kit/badge.h"
#include "kit/banner.h"
#include "kit/busy_buttons.h"
#include "kit/card.h"
#include "kit/clear_scroll_area.h"
#include "kit/elided_label.h"
#include "kit/fade.h"
#include "kit/focus_keeper.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/screen_header.h"
#include "kit/spinner.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

const QColor kAccent{0xFF00BCD4};
const QColor kPurple{0xFF9C27B0};
const QColor kAmber{0xFFFFC107};
// Has to equal the starting value of m_filter in the class, which spells out the same text. If
// they differed, no chip would start selected and the list would start empty.
const QString kAll = QStringLiteral("All");
// These widths are used by both EntryRow and columnHeader, so that the captions keep to the
// columns below them.
constexpr int kSourceColumn = 80;
constexpr int kStatusColumn = 60;
constexpr int kIconColumn = 30;

QColor sourceColor(const QString &source) {
    if (source == QLatin1String("HKCU"))
        return kPurple;
    if (source == QLatin1String("HKLM"))
        return Palette::red;
    if (source == QLatin1String("Folder"))
        return kAmber;
    // Reached by the "All" chip, whose label is passed in here as well, and by an entry with a
    // source not named above.
    return kAccent;
}

// One source filter: its label and, in a small pill, how many entries it holds. The selected
// chip is tinted in its colour; the change fades over 200 ms.
class FilterChip : public QAbstractButton {
public:
    FilterChip(const QString &label, const QColor &color, QWidget *parent)
        : QAbstractButton(parent), m_color(color), m_fade(new Fade(this, 200)) {
        // The caption is also the filter value: refresh compares it with each entry's source, so
        // rewording it would change what the chip counts.
        setText(label);
        setObjectName(QStringLiteral("chip") + label);
        setCursor(Qt::PointingHandCursor);
        setFont(AppTheme::font(12, 600));
        setFixedHeight(32);
    }

    // Sets the count and the selection together. Without animate the colours jump to their end
    // state, which the constructor of the screen uses for the first showing.
    void setState(int count, bool selected, bool animate) {
        m_count = count;
        if (animate)
            m_fade->setOn(selected);
        else
            m_fade->snap(selected);
        // The width depends on the count: going from 9 to 10 adds a digit, and the layout has to
        // ask for the size again or the pill would be cut off.
        updateGeometry();
        update();
    }
    int count() const { return m_count; }
    bool selected() const { return m_fade->isOn(); }

    // Adds up the parts that paintEvent draws: 14 of padding, the label, a gap of 8, the number
    // with 12 of pill padding, and 14 again. A label 30 wide with a number 7 wide gives 85. A
    // change to the measures here needs the same change there.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        const QFontMetrics small(AppTheme::font(10, 700));
        return {14 + fm.horizontalAdvance(text()) + 8 + small.horizontalAdvance(QString::number(m_count)) +
                    12 + 14,
                32};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_fade->mix(Palette::surface, Palette::withOpacity(m_color, 0.15));
        const QColor border = m_fade->mix(Palette::border, Palette::withOpacity(m_color, 0.5));
        const QColor text = m_fade->mix(Palette::whiteAlpha(0.5), m_color);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // The pen runs along the middle of the outline, so moving it in by half a pixel keeps the
        // one-pixel border sharp and inside the widget. The radius is half the fixed height of 32,
        // which makes the ends round.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const QFontMetrics fm(font());
        const int labelW = fm.horizontalAdvance(this->text());
        p.setFont(font());
        p.setPen(text);
        p.drawText(QRect(14, 0, labelW, height()), Qt::AlignVCenter, this->text());
        const QFont smallFont = AppTheme::font(10, 700);
        const QString number = QString::number(m_count);
        const int pillW = QFontMetrics(smallFont).horizontalAdvance(number) + 12;
        // The pill is 18 high and centred, so in a chip of 32 it starts 7 pixels down; its left
        // edge follows the measured label.
        const QRectF pill(14 + labelW + 8, (height() - 18) / 2.0, pillW, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fade->mix(Palette::whiteAlpha(0.08), Palette::withOpacity(m_color, 0.25)));
        p.drawRoundedRect(pill, 9, 9);
        p.setFont(smallFont);
        p.setPen(text);
        p.drawText(pill, Qt::AlignCenter, number);
    }

private:
    QColor m_color;
    Fade *m_fade;
    int m_count = 0;
};

// A label in a fixed dim column and its value beside it, whole, wrapping and selectable.
QLayout *detailLine(const QString &label, const QString &value, QWidget *parent) {
    // The labels belong to parent from the start, but the returned layout has no owner until the
    // caller adds it to another layout.
    auto *name = new Label(label, 11, 500, Palette::whiteAlpha(0.4), parent);
    name->setFixedWidth(80);
    auto *text = new Label(value, 11, 400, Palette::whiteAlpha(0.85), parent);
    text->setObjectName(QStringLiteral("detail") + label);
    text->setFont(AppTheme::monospace(11));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setContextMenuPolicy(Qt::DefaultContextMenu);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return row;
}

// One entry: a line aligned with the column header; a click opens or closes its details.
class EntryRow : public Card {
public:
    EntryRow(const StartupEntry &entry, QWidget *parent)
        : Card(Palette::surface, Palette::border, 10, parent) {
        setObjectName(QStringLiteral("entryRow"));
        setCursor(Qt::PointingHandCursor);
        // The row opens its details from the keyboard too (Space or Enter).
        setFocusPolicy(Qt::StrongFocus);
        setProperty("focusRingRadius", 10);
        setAccessibleName(entry.name);
        // Built from the entry and not from the widget, so the row made for the same entry in a
        // later rebuild gets the same key. The location is part of it because one name can occur
        // in several places.
        FocusKeeper::setKey(this, entry.location + u'|' + entry.name);
        auto *tile = new Card(Palette::withOpacity(kAccent, 0.15), Qt::transparent, 6, this);
        tile->setFixedSize(kIconColumn, kIconColumn);
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new GlyphLabel(QStringLiteral("apps"), 16, kAccent, tile), 0, Qt::AlignCenter);
        auto *name = new ElidedLabel(entry.name, 13, 600, Palette::white, 1, this);
        name->setObjectName(QStringLiteral("entryName"));
        auto *command = new ElidedLabel(entry.command, 11, 400, Palette::whiteAlpha(0.45), 1, this);
        // Cutting the middle keeps the start of the path and the end of the command in view, where
        // a cut at the end would hide the file name or arguments.
        command->setElideMode(Qt::ElideMiddle);
        command->setObjectName(QStringLiteral("entryCommand"));
        command->setFont(AppTheme::monospace(11));

        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(tile);
        // The stretch factors 3 and 4 share out the width left by the fixed columns; columnHeader
        // uses the same pair.
        line->addWidget(name, 3);
        line->addWidget(command, 4);
        auto *source = new QWidget(this);
        source->setFixedWidth(kSourceColumn);
        auto *sourceLayout = new QHBoxLayout(source);
        sourceLayout->setContentsMargins(0, 0, 0, 0);
        auto *badge = Badge::tinted(entry.source, sourceColor(entry.source), 10, 700, 0.15, source);
        badge->setObjectName(QStringLiteral("sourceBadge"));
        sourceLayout->addWidget(badge, 0, Qt::AlignCenter);
        line->addWidget(source);
        auto *status = new QWidget(this);
        status->setFixedWidth(kStatusColumn);
        auto *statusLayout = new QHBoxLayout(status);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        // As Task Manager left it: a program turned off there is listed, marked off.
        const QColor stateColor = entry.enabled ? Palette::green : Palette::textSmall;
        auto *state = Badge::tinted(entry.enabled ? QStringLiteral("ON") : QStringLiteral("OFF"), stateColor, 10,
                                    700, 0.15, status);
        state->setObjectName(QStringLiteral("statusPill"));
        statusLayout->addWidget(state, 0, Qt::AlignCenter);
        line->addWidget(status);

        m_details = new Card(Palette::background, Palette::border, 8, this);
        m_details->setObjectName(QStringLiteral("entryDetails"));
        auto *details = new QVBoxLayout(m_details);
        details->setContentsMargins(14, 10, 14, 10);
        details->setSpacing(6);
        details->addLayout(detailLine(QStringLiteral("Name"), entry.name, m_details));
        details->addLayout(detailLine(QStringLiteral("Command"), entry.command, m_details));
        details->addLayout(detailLine(QStringLiteral("Location"), entry.location, m_details));
        details->addLayout(detailLine(QStringLiteral("Source"), entry.source, m_details));
        details->addLayout(detailLine(QStringLiteral("Status"),
                                      entry.enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"),
                                      m_details));
        // Rows start closed. A hidden widget takes no room in the layout, so a closed row is only
        // as high as its line.
        m_details->hide();

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(10);
        column->addLayout(line);
        column->addWidget(m_details);
    }

protected:
    // Accepting the press makes this row receive the matching release; by default a QWidget
    // ignores the press and it goes to the parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A press inside the details may be selecting text; only the line itself toggles.
        const bool inDetails =
            m_details->isVisible() && m_details->geometry().contains(event->position().toPoint());
        if (event->button() == Qt::LeftButton && !inDetails)
            m_details->setVisible(!m_details->isVisible());
    }
    void keyPressEvent(QKeyEvent *event) override {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier)
            m_details->setVisible(!m_details->isVisible());
        else
            Card::keyPressEvent(event);
    }

private:
    Card *m_details;
};

// Repeats the layout of an EntryRow line: the same spacing, stretch factors and fixed widths, with
// an empty space where the row has its icon tile. A column changed in one has to be changed in the
// other.
QWidget *columnHeader(QWidget *parent) {
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(13, 0, 13, 0);
    row->setSpacing(12);
    const auto caption = [header](const QString &text) {
        auto *label = new Label(text, 10, 700, Palette::whiteAlpha(0.35), header);
        label->setLetterSpacing(1.2);
        return label;
    };
    row->addSpacing(kIconColumn);
    row->addWidget(caption(QStringLiteral("NAME")), 3);
    row->addWidget(caption(QStringLiteral("COMMAND")), 4);
    auto *source = caption(QStringLiteral("SOURCE"));
    source->setFixedWidth(kSourceColumn);
    source->setAlignment(Qt::AlignCenter);
    row->addWidget(source);
    auto *status = caption(QStringLiteral("STATUS"));
    status->setFixedWidth(kStatusColumn);
    status->setAlignment(Qt::AlignCenter);
    row->addWidget(status);
    return header;
}

} // namespace

StartupScreen::StartupScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("startupScreen"));

    m_header = new ScreenHeader(QStringLiteral("launch"), QStringLiteral("Startup Manager"), kAccent, this);
    // One button has two faces, idle and loading, and refresh picks between them through setBusy.
    // The click only asks the hub to load; the result is shown by a later refresh.
    m_refreshButtons = std::make_unique<BusyButtons>(
        m_header,
        BusyButtons::Face{QStringLiteral("Refresh"), QStringLiteral("refresh"),
                          QStringLiteral("refreshButton")},
        BusyButtons::Face{QStringLiteral("Loading…"), QStringLiteral("hourglass_empty"),
                          QStringLiteral("loadingButton")},
        [this] { m_hub->loadStartupEntries(); }, this);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const QString &label :
         {kAll, QStringLiteral("HKCU"), QStringLiteral("HKLM"), QStringLiteral("Folder")}) {
        auto *chip = new FilterChip(label, sourceColor(label), this);
        // The label is captured by value, because the list being looped over is temporary and gone
        // before the first click.
        connect(chip, &QAbstractButton::clicked, this, [this, label] { setFilter(label); });
        chips->addWidget(chip);
        // Stored as plain QWidget pointers, since FilterChip is known only in this source file.
        // The static casts elsewhere need this list to hold nothing but FilterChips.
        m_chips.push_back(chip);
    }
    chips->addStretch(1);

    m_loadError = new Label(QString(), 12, 500, Palette::junk, this);
    m_loadError->setObjectName(QStringLiteral("loadError"));
    m_loadError->setWordWrap(true);

    // Body: spinner while loading, the empty text, or the rows.
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new Spinner(36, kAccent, loading);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto *empty = new EmptyState(QStringLiteral("launch"), QStringLiteral("No entries matching this filter."),
                                 QString(), this);
    empty->titleLabel()->setObjectName(QStringLiteral("emptyText"));

    auto *listHost = new QWidget;
    m_rows = new QVBoxLayout(listHost);
    m_rows->setContentsMargins(0, 0, 8, Metrics::pagePadding);
    m_rows->setSpacing(8);
    QScrollArea *scroll = makeClearScrollArea(listHost, this);
    scroll->setObjectName(QStringLiteral("entries"));

    m_body = new QStackedWidget(this);
    // The order in which these pages are added gives the indexes that refresh uses: 0 for the
    // spinner, 1 for the empty text and 2 for the list.
    m_body->addWidget(loading);
    m_body->addWidget(empty);
    m_body->addWidget(scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addLayout(chips);
    column->addWidget(
        new Banner(QStringLiteral("info_outline"),
                   QStringLiteral("This is a read-only viewer. To enable/disable startup items, use "
                                  "Task Manager → Startup tab, or msconfig."),
                   Palette::blue, this));
    column->addWidget(m_loadError);
    column->addWidget(columnHeader(this));
    column->addWidget(m_body, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    // Entries already held by the hub are reused, and a load under way is not started twice.
    // Asking before the first refresh lets that refresh show the loading state if the hub has
    // already set it.
    if (hub->startupEntries.isEmpty() && !hub->startupLoading)
        hub->loadStartupEntries();
    refresh();
    // The refresh above has begun to fade the starting chip in. This pass keeps the counts but
    // jumps to the final colours, so the screen opens without that fade.
    for (QWidget *chip : m_chips)
        static_cast<FilterChip *>(chip)->setState(static_cast<FilterChip *>(chip)->count(),
                                                  chip->objectName() == QStringLiteral("chip") + m_filter,
                                                  false);
}

// The text is not checked: one that is neither "All" nor the source of an entry selects nothing
// and leads to the empty text. Choosing the current filter again leaves the rows untouched.
void StartupScreen::setFilter(const QString &filter) {
    m_filter = filter;
    refresh();
}

void StartupScreen::refresh() {
    const bool loading = m_hub->startupLoading;
    const QList<StartupEntry> &entries = m_hub->startupEntries;
    m_header->setSubtitle(loading
                              ? QStringLiteral("Scanning startup entries…")
                              : QString::number(entries.size()) + QStringLiteral(" startup entries found"));
    m_refreshButtons->setBusy(loading);
    m_loadError->setText(m_hub->startupLoadError);
    m_loadError->setVisible(!m_hub->startupLoadError.isEmpty());

    for (QWidget *widget : m_chips) {
        auto *chip = static_cast<FilterChip *>(widget);
        const QString label = chip->text();
        // An entry counts for "All" and for the chip of its own source, whatever filter is set.
        // Two HKCU entries and one Folder entry give All 3, HKCU 2, HKLM 0 and Folder 1.
        int count = 0;
        for (const StartupEntry &entry : entries)
            count += label == kAll || entry.source == label;
        chip->setState(count, label == m_filter, true);
    }

    // m_shownFilter starts empty while m_filter starts as "All", so the first refresh builds the
    // list even when there are no entries.
    if (entries != m_shown || m_filter != m_shownFilter)
        rebuildRows();
    // The layout always ends in a stretch item after a build, so a count of 1 means no rows; three
    // visible entries give 4.
    const bool anyVisible = m_rows->count() > 1;
    // Loading comes first, so a reload shows the spinner even when rows from the last load are
    // still there behind it.
    m_body->setCurrentIndex(loading ? 0 : anyVisible ? 2 : 1);
}

void StartupScreen::rebuildRows() {
    // The copies are taken before the rows are made, so the next refresh compares against exactly
    // what these rows show.
    m_shown = m_hub->startupEntries;
    m_shownFilter = m_filter;
    // takeAt hands the item over to the caller, so the widget and its layout item are deleted
    // separately. The stretch has no widget, and deleting a null pointer does nothing.
    while (QLayoutItem *old = m_rows->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const StartupEntry &entry : m_shown)
        if (m_filter == kAll || entry.source == m_filter)
            m_rows->addWidget(new EntryRow(entry, m_rows->parentWidget()));
    // Takes up the spare height, so a few rows stay at the top instead of being spread out. It is
    // added even when no entry matched.
    m_rows->addStretch(1);
}

} // namespace quenra::ui
