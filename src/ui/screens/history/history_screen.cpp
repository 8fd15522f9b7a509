/*
 * Builds the clean-history page once and refills it as the hub reports changes. The constructor
 * lays out the header, summary cards, today's strip, the Recycle Bin rows and the day list in one
 * scrolling column, then calls refresh(). That compares the store's revision and the current date
 * with those last shown and, on a difference, reads the day summaries once and fills the page from
 * them and two lifetime totals. Labels are kept and given new text, while strip cards and bin rows
 * are deleted and made anew. Restore buttons pass their record to the hub, whose answer goes into
 * a label that outlives the rebuilds.
 */
#include "screens/history/history_screen.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/clear_scroll_area.h"
#include "kit/dates.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/focus_keeper.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/plural.h"
#include "kit/section_title.h"
#include "kit/small_button.h"
#include "screens/history/history_day_delegate.h"
#include "screens/history/history_day_model.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace quenra::ui {

namespace {

// Matches the record's type string exactly, case included; a type without a colour here gets the
// neutral small-text grey, so a new kind of record still draws.
QColor typeColor(const QString &type) {
    if (type == QLatin1String("flutter"))
        return Palette::primary;
    if (type == QLatin1String("system"))
        return Palette::junk;
    if (type == QLatin1String("fast_scan"))
        return Palette::positive;
    if (type == QLatin1String("laravel"))
        return Palette::red;
    if (type == QLatin1String("git"))
        return Palette::orange;
    if (type == QLatin1String("emulator"))
        return Palette::blue;
    return Palette::textSmall;
}

// One of the three figures across the top; value and caption are filled on every refresh.
Card *summaryCard(const QString &name, const QString &label, const QString &icon, const QColor &color,
                  Label **value, Label **caption, QWidget *parent, Label **inBin = nullptr) {
    // Fill and border are the same accent at 8% and 20% opacity, so one colour argument tints the
    // whole card. value and caption are written through without a check and must not be null; only
    // inBin may be.
    auto *card = new Card(Palette::withOpacity(color, 0.08), Palette::withOpacity(color, 0.2), 14, parent);
    // The name is a prefix for the object names: "today" gives todayCard, todayValue, todayCaption
    // and todayInBin. Changing it renames all of them.
    card->setObjectName(name + QStringLiteral("Card"));
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new GlyphLabel(icon, 16, color, card));
    auto *title = new Label(label, 10, 700, color, card);
    title->setLetterSpacing(1);
    head->addWidget(title, 1);
    *value = new Label(QString(), 20, 700, Palette::white, card);
    (*value)->setObjectName(name + QStringLiteral("Value"));
    *caption = new Label(QString(), 11, 400, Palette::whiteAlpha(0.4), card);
    (*caption)->setObjectName(name + QStringLiteral("Caption"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addLayout(head);
    column->addWidget(*value);
    column->addWidget(*caption);
    // The best-day card passes no inBin, so it gets no such line.
    if (inBin) {
        // What went to the Recycle Bin is not freed yet: its own line, shown while the bin holds some.
        *inBin = new Label(QString(), 11, 400, Palette::textSmall, card);
        (*inBin)->setObjectName(name + QStringLiteral("InBin"));
        (*inBin)->hide();
        column->addWidget(*inBin);
    }
    return card;
}

// One of today's cleans in the sideways strip.
Card *todayItemCard(const CleanRecord &record, QWidget *parent) {
    const QColor color = typeColor(record.type);
    auto *card = new Card(Palette::surface, Palette::withOpacity(color, 0.3), 12, parent);
    card->setObjectName(QStringLiteral("todayItemCard"));
    // The strip in the constructor is fixed at 120 + 12 pixels with its vertical scroll bar off,
    // so a taller card would no longer fit there. Change both heights together.
    card->setFixedSize(180, 120);
    auto *top = new QHBoxLayout;
    top->addWidget(Badge::tinted(recordTypeName(record.type), color, 9, 700, 0.15, card));
    top->addStretch(1);
    top->addWidget(new Label(formatTime(record.date), 10, 400, Palette::whiteAlpha(0.3), card));
    auto *name = new ElidedLabel(record.itemName, 12, 600, Palette::white, 2, card);
    name->setObjectName(QStringLiteral("todayItemName"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    column->addLayout(top);
    column->addWidget(name);
    column->addStretch(1);
    // A move to the Recycle Bin is shown by what the bin holds, never as "0 B" freed.
    const bool held = record.heldInBin() > 0 && record.freedBytes() == 0;
    // The bin text is used only when nothing at all was freed. A record with 0 freed and 5 MB held
    // shows the 5 MB as in the bin; one with 2 MB freed and 5 MB held shows just the 2 MB.
    auto *bytes = new Label(held ? formatBytes(record.heldInBin()) + QStringLiteral(" in the Recycle Bin")
                                 : formatBytes(record.freedBytes()),
                            held ? 11 : 13, 400, held ? Palette::textSmall : Palette::positive, card);
    bytes->setObjectName(QStringLiteral("todayItemBytes"));
    bytes->setWordWrap(true);
    column->addWidget(bytes);
    return card;
}

// The day list as tall as its open rows: the page around it scrolls, never the list itself,
// so no section is drawn over another and one scroll bar moves the whole page.
class FittedDayView : public QTreeView {
public:
    // With a Fixed vertical policy the layout takes the height straight from sizeHint(). Opening
    // or closing a day changes that height, and updateGeometry() is what makes the layout ask for
    // it again.
    explicit FittedDayView(QWidget *parent) : QTreeView(parent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QTreeView::expanded, this, [this] { updateGeometry(); });
        connect(this, &QTreeView::collapsed, this, [this] { updateGeometry(); });
    }
    // The connection is made after the base call, so the view has handled a reset itself before
    // its new height is asked for. The model must not be null, as it is the sender of the signal.
    void setModel(QAbstractItemModel *model) override {
        QTreeView::setModel(model);
        connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override { return {QTreeView::sizeHint().width(), rowsHeight()}; }
    // The minimum height equals the full height, which keeps the page's layout from squeezing the
    // list and cutting off rows. The width of 0 lets the page become narrow.
    QSize minimumSizeHint() const override { return {0, rowsHeight()}; }

private:
    // Adds up the delegate's heights for the rows now showing. indexBelow() steps into the records
    // of an open day and passes over those of a closed one: three days, one of them open with two
    // records, give five rows. The walk is repeated for each size hint, so its cost grows with the
    // open rows.
    int rowsHeight() const {
        if (!model() || model()->rowCount() == 0)
            return 0;
        int h = 0;
        for (QModelIndex i = model()->index(0, 0); i.isValid(); i = indexBelow(i))
            h += sizeHintForIndex(i).height();
        return h;
    }
};

} // namespace

HistoryScreen::HistoryScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("historyScreen"));

    // Header.
    auto *tile = new Card(Palette::withOpacity(Palette::positive, 0.15), Qt::transparent, 10, this);
    tile->setFixedSize(42, 42);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new GlyphLabel(QStringLiteral("history"), 22, Palette::positive, tile), 0,
                          Qt::AlignCenter);
    m_subtitle = new Label(QString(), 12, 400, Palette::whiteAlpha(0.45), this);
    m_subtitle->setObjectName(QStringLiteral("historySubtitle"));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new Label(QStringLiteral("Clean History"), 22, 700, Palette::white, this));
    titles->addWidget(m_subtitle);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(tile, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    // Summary cards, a third of the width each.
    auto *cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(summaryCard(QStringLiteral("today"), QStringLiteral("TODAY"), QStringLiteral("today"),
                                 Palette::primary, &m_todayValue, &m_todayCaption, this, &m_todayInBin),
                     1);
    cards->addWidget(summaryCard(QStringLiteral("lifetime"), QStringLiteral("LIFETIME"),
                                 QStringLiteral("all_inclusive"), Palette::positive, &m_lifetimeValue,
                                 &m_lifetimeCaption, this, &m_lifetimeInBin),
                     1);
    cards->addWidget(summaryCard(QStringLiteral("bestDay"), QStringLiteral("BEST DAY"),
                                 QStringLiteral("emoji_events"), Palette::reclaimable, &m_bestValue,
                                 &m_bestCaption, this),
                     1);

    // Today's strip, shown only when something was cleaned today.
    m_todaySection = new QWidget(this);
    m_todaySection->setObjectName(QStringLiteral("todaySection"));
    auto *stripHost = new QWidget;
    stripHost->setObjectName(QStringLiteral("todayStrip"));
    // This is the host widget's own layout, so refresh() can reach the host as
    // m_todayRow->parentWidget() when it needs a parent for new cards.
    m_todayRow = new QHBoxLayout(stripHost);
    m_todayRow->setContentsMargins(0, 0, 0, 0);
    m_todayRow->setSpacing(10);
    QScrollArea *strip = makeClearScrollArea(stripHost, m_todaySection);
    strip->setObjectName(QStringLiteral("todayScroll"));
    strip->setFixedHeight(120 + 12); // room for the sideways scroll bar below the cards
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *todayColumn = new QVBoxLayout(m_todaySection);
    todayColumn->setContentsMargins(0, 0, 0, 0);
    todayColumn->setSpacing(10);
    todayColumn->addWidget(new SectionTitle(QStringLiteral("Today's Cleaning"), 14, 14, m_todaySection));
    todayColumn->addWidget(strip);

    // Deletions that can still be taken back from the Recycle Bin.
    m_binSection = new QWidget(this);
    m_binSection->setObjectName(QStringLiteral("recycleBinSection"));
    auto *binColumn = new QVBoxLayout(m_binSection);
    binColumn->setContentsMargins(0, 0, 0, 0);
    binColumn->setSpacing(6);
    binColumn->addWidget(new SectionTitle(QStringLiteral("In the Recycle Bin"), 14, 14, m_binSection));
    // A layout of its own for the rows lets refresh() empty it completely without touching the
    // section title above or the problem label below.
    m_binRows = new QVBoxLayout;
    m_binRows->setSpacing(4);
    binColumn->addLayout(m_binRows);
    m_binProblem = new Label(QString(), 11, 400, Palette::red, m_binSection);
    m_binProblem->setObjectName(QStringLiteral("restoreProblem"));
    m_binProblem->setWordWrap(true);
    m_binProblem->hide();
    binColumn->addWidget(m_binProblem);

    // Days: the list, or the empty-history message.
    m_days = new HistoryDayModel(this);
    m_dayView = new FittedDayView(this);
    m_dayView->setObjectName(QStringLiteral("dayList"));
    // This call also creates the selection model whose currentChanged signal is connected further
    // down, so it has to come first. refresh() later changes the model's content and never sets
    // another model, which keeps that connection valid.
    m_dayView->setModel(m_days);
    m_dayView->setItemDelegate(new HistoryDayDelegate(m_dayView));
    m_dayView->setHeaderHidden(true);
    m_dayView->setRootIsDecorated(false);
    m_dayView->setIndentation(0);
    // This turns off selecting only. The view still has a current index, which the arrow keys move
    // and which eventFilter() and the currentChanged handler work with.
    m_dayView->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab (a click opens a day without taking focus); arrows move between days,
    // Enter or Space opens or closes one, and the current day carries the focus ring.
    m_dayView->setFocusPolicy(Qt::TabFocus);
    m_dayView->setProperty("focusRingOnItems", true);
    m_dayView->setAccessibleName(QStringLiteral("History by Day"));
    m_dayView->installEventFilter(this);
    // The clicked handler below does the toggling; the view's own toggle on a double click would
    // come on top of it.
    m_dayView->setExpandsOnDoubleClick(false);
    m_dayView->setFrameShape(QFrame::NoFrame);
    m_dayView->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    m_dayView->viewport()->setAutoFillBackground(false);
    connect(m_dayView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_days->isDay(index))
            m_dayView->setExpanded(index, !m_dayView->isExpanded(index));
    });

    EmptyState::Style faint;
    faint.glyphSize = 72;
    faint.glyphColor = Palette::whiteAlpha(0.1);
    faint.titlePx = 14;
    faint.titleWeight = 400;
    faint.titleColor = Palette::whiteAlpha(0.35);
    faint.subtitlePx = 12;
    faint.subtitleColor = Palette::whiteAlpha(0.25);
    auto *empty = new EmptyState(QStringLiteral("history"), QStringLiteral("No cleaning history yet"),
                                 QStringLiteral("Start cleaning to build your history!"), faint, this);
    m_dayStack = new QStackedWidget(this);
    // The order of adding matters: refresh() picks the list as page 0 and the empty-history
    // message as page 1.
    m_dayStack->addWidget(m_dayView);
    m_dayStack->addWidget(empty);

    // One column that scrolls as a whole; every part takes the height it needs.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("historyPage"));
    // The parts built above have the screen as their parent. Adding them to this layout moves them
    // under the page, which is what makes them scroll with it.
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                                   Metrics::pagePadding);
    pageColumn->setSpacing(18);
    pageColumn->addLayout(header);
    pageColumn->addLayout(cards);
    pageColumn->addWidget(m_todaySection);
    pageColumn->addWidget(m_binSection);
    auto *daysTitle = new SectionTitle(QStringLiteral("History by Day"), 14, 14, page);
    daysTitle->setObjectName(QStringLiteral("historyByDayTitle"));
    pageColumn->addWidget(daysTitle);
    pageColumn->addWidget(m_dayStack);
    // Takes up the spare height when the history is short, so the parts stay together at the top.
    pageColumn->addStretch(1);
    m_scroll = makeClearScrollArea(page, this);
    m_scroll->setObjectName(QStringLiteral("historyScroll"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard's current day is brought into view by the page's scroll bar.
    connect(m_dayView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid())
                    return;
                // The row's centre is mapped from the list's viewport to the page, because it is
                // the page that scrolls. The vertical margin of half a row plus 8 covers the whole
                // row: for a row 60 pixels high it is 38, which is 30 to the row's edge and 8
                // beyond.
                const QRect r = m_dayView->visualRect(current);
                const QPoint at = m_dayView->viewport()->mapTo(m_scroll->widget(), r.center());
                m_scroll->ensureVisible(at.x(), at.y(), 0, r.height() / 2 + 8);
            });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scroll);

    // refresh() writes to the labels, layouts and model without null checks, so both this hook and
    // the first fill come after everything has been built.
    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

// Toggles the current day on Enter or Space. Returning true keeps the key from the tree view,
// which would otherwise handle it as well. On a record row the key is passed on, as are all other
// keys, arrows included.
bool HistoryScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_dayView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = m_dayView->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            m_days->isDay(current)) {
            m_dayView->setExpanded(current, !m_dayView->isExpanded(current));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryScreen::refresh() {
    // The hub notifies for every scan result of every feature; the history changes far less.
    const std::uint64_t revision = m_hub->db->revision();
    const QDate day = QDate::currentDate();
    // Both must match. After midnight the revision may be unchanged while the today card and strip
    // are out of date. m_shownDay starts as a null date, so the first call always gets past this
    // test, even at revision 0.
    if (revision == m_shownRevision && day == m_shownDay)
        return;
    m_shownRevision = revision;
    m_shownDay = day;
    // One reading of the history: today's records and total are those of today's day.
    const QList<DaySummary> days = m_hub->daySummaries();
    // A null result means there is no entry for today; the strip is then hidden and today's
    // figures are zero.
    const DaySummary *todays = findDay(days, day);
    const QList<CleanRecord> today = todays ? todays->records : QList<CleanRecord>();
    const qint64 todayFreed = todays ? todays->totalFreed : 0;
    const qint64 lifetime = m_hub->lifetimeSpaceFreed();
    const qint64 todayInBin = todays ? todays->totalInBin : 0;
    const qint64 lifetimeInBin = m_hub->lifetimeInRecycleBin();
    const auto showInBin = [](Label *label, qint64 bytes) {
        label->setText(formatBytes(bytes) + QStringLiteral(" in the Recycle Bin"));
        label->setVisible(bytes > 0);
    };
    showInBin(m_todayInBin, todayInBin);
    showInBin(m_lifetimeInBin, lifetimeInBin);

    // The last part, with its own separator, is added only while the bin holds something, so freed
    // bytes and bytes still in the bin are never shown as one sum.
    m_subtitle->setText(countOf(days.size(), QStringLiteral("day"), QStringLiteral("days")) +
                        QStringLiteral(" • ") + formatBytes(lifetime) + QStringLiteral(" total freed") +
                        (lifetimeInBin > 0 ? QStringLiteral(" · ") + formatBytes(lifetimeInBin) +
                                                 QStringLiteral(" in the Recycle Bin")
                                           : QString()));
    m_todayValue->setText(formatBytes(todayFreed));
    m_todayCaption->setText(countOf(today.size(), QStringLiteral("item"), QStringLiteral("items")) +
                            QStringLiteral(" cleaned"));
    m_lifetimeValue->setText(formatBytes(lifetime));
    m_lifetimeCaption->setText(
        countOf(days.size(), QStringLiteral("active day"), QStringLiteral("active days")));
    if (days.isEmpty()) {
        m_bestValue->setText(QStringLiteral("—"));
        m_bestCaption->setText(QStringLiteral("No history yet"));
    } else {
        // Only freed bytes compete, not those in the bin: days with 0, 700 and 300 freed give 700.
        // If every day only moved items to the bin, the card shows zero bytes rather than the
        // dash, which is kept for an empty history.
        qint64 best = 0;
        // Inside this loop day is a summary and hides the QDate of the same name above.
        for (const DaySummary &day : days)
            best = std::max(best, day.totalFreed);
        m_bestValue->setText(formatBytes(best));
        m_bestCaption->setText(QStringLiteral("Record cleanup"));
    }

    m_todaySection->setVisible(!today.isEmpty());
    // Deleting a layout item does not delete its widget, so both are deleted. The stretch left at
    // the end by the previous run is taken out here too; its widget() is null, which delete
    // accepts. Without this, stretches would pile up.
    while (QLayoutItem *item = m_todayRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CleanRecord &record : today)
        m_todayRow->addWidget(todayItemCard(record, m_todayRow->parentWidget()));
    m_todayRow->addStretch(1);

    while (QLayoutItem *item = m_binRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Goes through every day, not just today, so an older clean can still be taken back for as
    // long as canRestore() accepts its record.
    for (const DaySummary &day : days) {
        for (const CleanRecord &record : day.records) {
            if (!AppProvider::canRestore(record))
                continue;
            auto *row = new QWidget(m_binSection);
            // The row is a new widget after each rebuild, so it is keyed by the record's id, which
            // does not depend on its position or address.
            FocusKeeper::setKey(row, record.id);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new Label(formatTime(record.date), 10, 400, Palette::whiteAlpha(0.25), row));
            auto *name = new ElidedLabel(record.itemName + QStringLiteral(" — ") + record.binNote(), 11, 400,
                                         Palette::whiteAlpha(0.6), 1, row);
            line->addWidget(name, 1);
            line->addWidget(new Label(formatBytes(record.bytesInBin), 11, 600, Palette::positive, row));
            // The record is captured by copy. The list it comes from is local to refresh() and is
            // gone by the time the button is clicked.
            auto *restore = new SmallButton(QStringLiteral("Restore"), Palette::positive, [this, record] {
                m_hub->restoreFromRecycleBin(record, [this](const QString &problems) {
                    // An empty answer clears and hides the message of an earlier attempt. Only the
                    // label changes here; the rows are rebuilt by refresh() once the store's
                    // revision has moved on.
                    m_binProblem->setText(problems);
                    m_binProblem->setVisible(!problems.isEmpty());
                });
            });
            restore->setObjectName(QStringLiteral("restoreButton"));
            line->addWidget(restore);
            m_binRows->addWidget(row);
        }
    }
    // The section stays up without any rows while there is a problem to read. The text is tested
    // rather than isVisible(), which is false for a label whose parent is hidden.
    m_binSection->setVisible(m_binRows->count() > 0 || !m_binProblem->text().isEmpty());

    // Rows are made anew; the days the user opened stay open and the list keeps its place.
    QSet<QDate> open;
    // Open days are remembered by date, because row numbers shift: with the first clean of a new
    // day, yesterday moves from row 0 to row 1. This has to be read before setDays() replaces the
    // rows.
    for (int row = 0; row < m_days->rowCount(); ++row)
        if (m_dayView->isExpanded(m_days->index(row, 0)))
            open.insert(m_days->days()[row].date.date());
    const int scroll = m_dayView->verticalScrollBar()->value();
    m_days->setDays(days);
    // Looks up the date in the local list but expands the model's row, so it relies on the model
    // keeping the days in the order given to it.
    for (int row = 0; row < m_days->rowCount(); ++row)
        if (open.contains(days[row].date.date()))
            m_dayView->setExpanded(m_days->index(row, 0), true);
    m_dayView->verticalScrollBar()->setValue(scroll);
    m_dayStack->setCurrentIndex(days.isEmpty() ? 1 : 0);
    // Only the page shown counts for the height: a short list leaves no room for the empty one.
    for (int i = 0; i < m_dayStack->count(); ++i)
        m_dayStack->widget(i)->setSizePolicy(
            QSizePolicy::Expanding, i == m_dayStack->currentIndex() ? QSizePolicy::Fixed : QSizePolicy::Ignored);
    // A stack's size hint is the largest of its pages, with an Ignored height counted as 0. With a
    // list of 100 pixels and a message of 300, the stack asks for 100 while the list is shown.
    // This call has the column measure it again.
    m_dayStack->updateGeometry();
}

} // namespace quenra::ui
