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
#include "kit/screen_header.h"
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
                  Label **value, Label **caption, QWidget *parent) {
    auto *card = new Card(Palette::withOpacity(color, 0.08), Palette::withOpacity(color, 0.2), 14, parent);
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
    return card;
}

// One of today's cleans in the sideways strip.
Card *todayItemCard(const CleanRecord &record, QWidget *parent) {
    const QColor color = typeColor(record.type);
    auto *card = new Card(Palette::surface, Palette::withOpacity(color, 0.3), 12, parent);
    card->setObjectName(QStringLiteral("todayItemCard"));
    card->setFixedSize(180, 120);
    auto *top = new QHBoxLayout;
    top->addWidget(Badge::tinted(record.type.toUpper(), color, 9, 700, 0.15, card));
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
    column->addWidget(new Label(formatBytes(record.spaceFreed), 13, 400, Palette::positive, card));
    return card;
}

} // namespace

HistoryScreen::HistoryScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("historyScreen"));

    // Header.
    auto *header = new ScreenHeader(QStringLiteral("history"), QStringLiteral("Clean History"), Palette::positive, this);
    m_subtitle = header->subtitleLabel();
    m_subtitle->setObjectName(QStringLiteral("historySubtitle"));

    // Summary cards, a third of the width each.
    auto *cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(summaryCard(QStringLiteral("today"), QStringLiteral("TODAY"), QStringLiteral("today"),
                                 Palette::primary, &m_todayValue, &m_todayCaption, this),
                     1);
    cards->addWidget(summaryCard(QStringLiteral("lifetime"), QStringLiteral("LIFETIME"),
                                 QStringLiteral("all_inclusive"), Palette::positive, &m_lifetimeValue,
                                 &m_lifetimeCaption, this),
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
    m_dayView = new QTreeView(this);
    m_dayView->setObjectName(QStringLiteral("dayList"));
    m_dayView->setModel(m_days);
    m_dayView->setItemDelegate(new HistoryDayDelegate(m_dayView));
    m_dayView->setHeaderHidden(true);
    m_dayView->setRootIsDecorated(false);
    m_dayView->setIndentation(0);
    m_dayView->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab (a click opens a day without taking focus); arrows move between days,
    // Enter or Space opens or closes one, and the current day carries the focus ring.
    m_dayView->setFocusPolicy(Qt::TabFocus);
    m_dayView->setProperty("focusRingOnItems", true);
    m_dayView->setAccessibleName(QStringLiteral("History by Day"));
    m_dayView->installEventFilter(this);
    m_dayView->setExpandsOnDoubleClick(false);
    m_dayView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_dayView->setFrameShape(QFrame::NoFrame);
    m_dayView->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    m_dayView->viewport()->setAutoFillBackground(false);
    connect(m_dayView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_days->isDay(index))
            m_dayView->setExpanded(index, !m_dayView->isExpanded(index));
    });

    auto *empty = new EmptyState(QStringLiteral("history"), QStringLiteral("No cleaning history yet"),
                                 QStringLiteral("Start cleaning to build your history!"), this);
    m_dayStack = new QStackedWidget(this);
    m_dayStack->addWidget(m_dayView);
    m_dayStack->addWidget(empty);

    // The totals and today's strip scroll on their own when the window is low, so that the day
    // list always keeps at least half of the screen.
    auto *summary = new QWidget;
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(18);
    summaryColumn->addWidget(header);
    summaryColumn->addLayout(cards);
    summaryColumn->addWidget(m_todaySection);
    summaryColumn->addWidget(m_binSection);
    m_summary = makeClearScrollArea(summary, this);
    m_summary->setObjectName(QStringLiteral("historySummary"));
    m_summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(18);
    column->addWidget(m_summary);
    column->addWidget(new SectionTitle(QStringLiteral("History by Day"), 14, 14, this));
    column->addWidget(m_dayStack, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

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

void HistoryScreen::capSummary() {
    // Half the screen, less the page's top margin and the day list's heading with its gaps; more
    // when the days, all closed, leave more free (a short history shows its summary whole).
    const int heading = Metrics::pagePadding + 2 * 18 + 24;
    const int rows = m_days->rowCount();
    const int daysNeed =
        rows > 0 ? rows * m_dayView->sizeHintForRow(0) : m_dayStack->widget(1)->sizeHint().height();
    const int room = std::max(height() / 2 - heading, height() - heading - daysNeed);
    // Cut between parts, never through one: a strip shown by its top edge only looks broken,
    // while a whole part below the fold is found by the scroll bar.
    const QLayout *parts = m_summary->widget()->layout();
    const QMargins margins = parts->contentsMargins();
    int shown = 0;
    int end = margins.top();
    bool first = true;
    for (int i = 0; i < parts->count(); ++i) {
        const QLayoutItem *part = parts->itemAt(i);
        if (part->isEmpty())
            continue;
        end += (first ? 0 : parts->spacing()) + part->sizeHint().height();
        first = false;
        if (end + margins.bottom() > room && shown > 0)
            break;
        shown = end + margins.bottom();
    }
    // Fixed, not a maximum: a scroll area's own size hint stops at 24 lines of text, which would
    // cut the last whole part again.
    m_summary->setFixedHeight(shown);
}

void HistoryScreen::resizeEvent(QResizeEvent *event) {
    capSummary();
    QWidget::resizeEvent(event);
}

void HistoryScreen::refresh() {
    // The hub notifies for every scan result of every feature; the history changes far less.
    const std::uint64_t revision = m_hub->db->revision();
    const QDate day = QDate::currentDate();
    if (revision == m_shownRevision && day == m_shownDay)
        return;
    m_shownRevision = revision;
    m_shownDay = day;
    // One reading of the history: today's records and total are those of today's day.
    const QList<DaySummary> days = m_hub->daySummaries();
    const DaySummary *todays = findDay(days, day);
    const QList<CleanRecord> today = todays ? todays->records : QList<CleanRecord>();
    const qint64 todayFreed = todays ? todays->totalFreed : 0;
    const qint64 lifetime = m_hub->lifetimeSpaceFreed();

    m_subtitle->setText(countOf(days.size(), QStringLiteral("day"), QStringLiteral("days")) +
                        QStringLiteral(" • ") + formatBytes(lifetime) + QStringLiteral(" total freed"));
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
        qint64 best = 0;
        for (const DaySummary &day : days)
            best = std::max(best, day.totalFreed);
        m_bestValue->setText(formatBytes(best));
        m_bestCaption->setText(QStringLiteral("Record cleanup"));
    }

    m_todaySection->setVisible(!today.isEmpty());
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
    for (const DaySummary &day : days) {
        for (const CleanRecord &record : day.records) {
            if (!AppProvider::canRestore(record))
                continue;
            auto *row = new QWidget(m_binSection);
            FocusKeeper::setKey(row, record.id);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new Label(formatTime(record.date), 10, 400, Palette::whiteAlpha(0.25), row));
            auto *name = new ElidedLabel(record.itemName + QStringLiteral(" — ") + record.binNote(), 11, 400,
                                         Palette::whiteAlpha(0.6), 1, row);
            line->addWidget(name, 1);
            line->addWidget(new Label(formatBytes(record.bytesInBin), 11, 600, Palette::positive, row));
            auto *restore = new SmallButton(QStringLiteral("Restore"), Palette::positive, [this, record] {
                m_hub->restoreFromRecycleBin(record, [this](const QString &problems) {
                    m_binProblem->setText(problems);
                    m_binProblem->setVisible(!problems.isEmpty());
                });
            });
            restore->setObjectName(QStringLiteral("restoreButton"));
            line->addWidget(restore);
            m_binRows->addWidget(row);
        }
    }
    m_binSection->setVisible(m_binRows->count() > 0 || !m_binProblem->text().isEmpty());

    // Rows are made anew; the days the user opened stay open and the list keeps its place.
    QSet<QDate> open;
    for (int row = 0; row < m_days->rowCount(); ++row)
        if (m_dayView->isExpanded(m_days->index(row, 0)))
            open.insert(m_days->days()[row].date.date());
    const int scroll = m_dayView->verticalScrollBar()->value();
    m_days->setDays(days);
    for (int row = 0; row < m_days->rowCount(); ++row)
        if (open.contains(days[row].date.date()))
            m_dayView->setExpanded(m_days->index(row, 0), true);
    m_dayView->verticalScrollBar()->setValue(scroll);
    m_dayStack->setCurrentIndex(days.isEmpty() ? 1 : 0);
    capSummary();
}

} // namespace quenra::ui
