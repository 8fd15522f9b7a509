/*
 * Builds the dashboard once and afterwards changes only the texts on its statistic cards. The
 * constructor stacks header, StatGrid, quick actions and sections in a scroll area, then ties
 * refresh to the hub through HubRedraw and calls it once to fill the cards. refresh reads the
 * cleaning history again when the store's revision or the date has moved, while the findings
 * figures are read on every call. StatGrid has no layout of its own: heightForWidth and
 * resizeEvent compute the same columns and card sizes and must stay in step.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/clear_scroll_area.h"
#include "kit/dates.h"
#include "kit/flow_layout.h"
#include "kit/hub_redraw.h"
#include "kit/page_header.h"
#include "kit/plural.h"
#include "kit/section_title.h"
#include "kit/stat_card.h"
#include "screens/home/destination.h"
#include "screens/home/home_screen.h"
#include "screens/dashboard/drive_overview_section.h"
#include "screens/dashboard/largest_projects_section.h"
#include "screens/dashboard/quick_action.h"
#include "screens/dashboard/top_hotspots_section.h"
#include "theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quenra::ui {

namespace {

// ---- Flutter projects and storage hotspots ----
// Each section is its title and its rows, hidden while its list is empty; it follows the hub
// itself, so its rows (and the focus on one) outlive the dashboard's redraws.
qint64 totalReclaimable(const AppProvider &hub) {
    return hub.reclaimableEverywhere();
}
QWidget *largestProjectsSection(HomeScreen *home) {
    return new LargestProjectsSection(home->hub());
} // "Largest Projects (build size)"
QWidget *storageHotspotsSection(HomeScreen *home) {
    return new TopHotspotsSection(home->hub());
} // "Top Storage Hotspots"
// ---- end Flutter projects and storage hotspots ----

double ratioFor(int columns) {
    return columns == 4 ? 1.9 : columns == 2 ? 1.8 : 2.8;
}

// Cards no taller than this, however wide: in a low window the quick actions below them stay
// in view without scrolling.
constexpr int kMaxCardHeight = 104;

// In the grid the cap decides nearly always: the narrowest card of four columns, 213 wide, would
// be 112 high, and that of two columns, 292 wide, 162. Only a single column under 292 pixels gives
// less, such as 280 / 2.8 = 100. Either way the height is below StatCard::compactBelow, so the
// cards here are compact.
int cardHeight(int cardWidth, int columns) {
    return std::min(kMaxCardHeight, int(cardWidth / ratioFor(columns)));
}

} // namespace

// The policy says that height depends on width, so a layout asks heightForWidth() for the real
// width instead of keeping the hint made for 900.
StatGrid::StatGrid(QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The grid becomes the card's parent and so deletes it. Add cards before the grid is shown: a card
// gets its place in resizeEvent, and setParent leaves it hidden if the grid is already visible.
void StatGrid::addCard(StatCard *card) {
    card->setParent(this);
    m_cards.append(card);
}

// The limits themselves belong to the smaller layout: 900 gives 2 columns and 600 gives 1.
int StatGrid::columnsFor(int width) {
    return width > 900 ? 4 : width > 600 ? 2 : 1;
}

int StatGrid::heightForWidth(int width) const {
    const int columns = columnsFor(width);
    const int cardW = (width - (columns - 1) * spacing) / columns;
    const int cardH = cardHeight(cardW, columns);
    // Rounds up, so a part-filled last row counts. Four cards at width 900 make 2 columns and (4 +
    // 1) / 2 = 2 rows, hence 2 * 104 + 16 = 224 pixels.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    return rows * cardH + (rows - 1) * spacing;
}

void StatGrid::resizeEvent(QResizeEvent *) {
    const int columns = columnsFor(width());
    const int cardW = (width() - (columns - 1) * spacing) / columns;
    const int cardH = cardHeight(cardW, columns);
    // Fills row by row: with 2 columns, index 3 lands in column 1 of row 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry((i % columns) * (cardW + spacing), (i / columns) * (cardH + spacing), cardW,
                                cardH);
    // A new width can change the number of rows, so the parent layout is asked to measure again;
    // the test spares that when the height already fits.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

DashboardScreen::DashboardScreen(HomeScreen *home, QWidget *parent) : QWidget(parent), m_home(home) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                               Metrics::pagePadding);
    column->setSpacing(20);
    column->addWidget(new PageHeader(QStringLiteral("Dashboard"),
                                     QStringLiteral("Quenra — Your system at a glance"),
                                     QStringLiteral("dashboard"), page));

    m_grid = new StatGrid(page);
    m_grid->setObjectName(QStringLiteral("statGrid"));
    // The values start empty and are filled by refresh() at the end of the constructor. Only the
    // junk card's subtitle is fixed here, as refresh() leaves it alone.
    m_today = new StatCard(QStringLiteral("TODAY CLEANED"), QString(), QStringLiteral("today"),
                           Palette::positive, QString());
    m_lifetime = new StatCard(QStringLiteral("LIFETIME FREED"), QString(), QStringLiteral("all_inclusive"),
                              Palette::primary, QString());
    m_reclaimable = new StatCard(QStringLiteral("RECLAIMABLE"), QString(),
                                 QStringLiteral("cleaning_services"), Palette::reclaimable, QString());
    m_junk = new StatCard(QStringLiteral("SYSTEM JUNK"), QString(), QStringLiteral("delete_sweep"),
                          Palette::junk, QStringLiteral("Temp & cache across system"));
    m_today->setObjectName(QStringLiteral("todayCleanedCard"));
    m_lifetime->setObjectName(QStringLiteral("lifetimeFreedCard"));
    m_reclaimable->setObjectName(QStringLiteral("reclaimableCard"));
    m_junk->setObjectName(QStringLiteral("systemJunkCard"));
    for (StatCard *card : {m_today, m_lifetime, m_reclaimable, m_junk})
        m_grid->addCard(card);
    column->addWidget(m_grid);

    column->addWidget(new SectionTitle(QStringLiteral("Quick Actions"), page));
    auto *actions = new QWidget(page);
    auto *flow = new FlowLayout(14, 14, actions);
    flow->setUniformWidth(QuickAction::minimumWidth);
    struct Action {
        const char *icon, *title, *subtitle;
        QColor color;
        Destination to;
    };
    const Action list[] = {
        {"bolt", "Fast Scan", "Scan 30+ common junk locations", Palette::positive, Destination::fastScan},
        {"flutter_dash", "Flutter Projects", "Find & clean build artifacts", Palette::blue,
         Destination::flutter},
        {"delete_sweep", "System Cleaner", "Remove temp, cache & junk files", Palette::junk,
         Destination::systemClean},
        {"history", "Clean History", "View your cleanup stats", Palette::blue, Destination::history},
    };
    for (const Action &a : list) {
        auto *tile = new QuickAction(QString::fromLatin1(a.icon), QString::fromUtf8(a.title),
                                     QString::fromUtf8(a.subtitle), a.color, actions);
        tile->setObjectName(QStringLiteral("quickAction%1").arg(int(a.to)));
        // The lambda runs long after list is gone, so it captures the number by value and not the
        // reference a.
        const int to = int(a.to);
        // Queued: selecting deletes this screen, which must not happen inside its own click.
        connect(
            tile, &QAbstractButton::clicked, m_home, [home = m_home, to] { home->select(to); },
            Qt::QueuedConnection);
        flow->addWidget(tile);
    }
    column->addWidget(actions);

    m_sections = new QVBoxLayout;
    m_sections->setSpacing(20);
    // The cast gives the braced list one element type, which the loop needs to deduce it. The
    // sections start without a parent; addLayout below puts them under page, which then owns them.
    for (QWidget *section :
         {static_cast<QWidget *>(new DriveOverviewSection(m_home->hub())), largestProjectsSection(m_home),
          storageHotspotsSection(m_home)})
        m_sections->addWidget(section);
    column->addLayout(m_sections);
    // Takes up the spare height, so that short content stays at the top instead of spreading out.
    column->addStretch(1);

    QScrollArea *scroll = makeClearScrollArea(page, this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    new HubRedraw(home->hub(), this, [this] { refresh(); });
    refresh();
}

void DashboardScreen::refresh() {
    const AppProvider &hub = *m_home->hub();
    // The hub notifies for every scan result; the history is read again only when it changed,
    // once: today's records and total are those of today's day.
    const QDate day = QDate::currentDate();
    // m_shownDay starts as a null date, which differs from today, so the first call reads the
    // history even at revision 0. The date is compared too because after midnight the same records
    // no longer belong to today.
    if (hub.db->revision() != m_shownRevision || day != m_shownDay) {
        m_shownRevision = hub.db->revision();
        m_shownDay = day;
        const QList<DaySummary> days = hub.daySummaries();
        // Null when nothing was recorded today; the card then shows a size of zero and a count of
        // 0.
        const DaySummary *today = findDay(days, day);
        // What went to the Recycle Bin is not freed yet: said beside the count, never added.
        const auto inBin = [](qint64 bytes) {
            return bytes > 0 ? QStringLiteral(" · ") + formatBytes(bytes) + QStringLiteral(" in the Recycle Bin")
                             : QString();
        };
        m_today->setValue(formatBytes(today ? today->totalFreed : 0));
        m_today->setSubtitle(
            countOf(today ? today->count : 0, QStringLiteral("item"), QStringLiteral("items")) +
            QStringLiteral(" today") + inBin(today ? today->totalInBin : 0));
        m_lifetime->setValue(formatBytes(hub.lifetimeSpaceFreed()));
        m_lifetime->setSubtitle(
            countOf(days.size(), QStringLiteral("active day"), QStringLiteral("active days")) +
            inBin(hub.lifetimeInRecycleBin()));
    }
    // Outside the test above, because a scan result moves these figures without a new history
    // revision.
    m_reclaimable->setValue(formatBytes(totalReclaimable(hub)));
    // The figure is every feature's findings together now, not the Flutter projects alone.
    m_reclaimable->setSubtitle(QStringLiteral("Across all current findings"));
    m_junk->setValue(formatBytes(hub.totalSystemReclaimable()));
}

} // namespace quenra::ui
