/*
 * Builds the page that measures a folder and shows its entries as a list beside a treemap. Scan
 * state flows from the hub into refresh(), which updates the controls, picks the page to show and
 * hands the items to the treemap. The treemap then decides what is on view: when it emits
 * trailChanged, the breadcrumb, the list and the legend are rebuilt from it, so the list follows a
 * drill-down or a change of measure without a new scan. Rows are created a few at a time across
 * event loop turns, and m_generation ends a batch that a newer result has overtaken.
 */
#include "screens/storage/storage_screen.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/card.h"
#include "kit/check_box.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/flow_layout.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/screen_header.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/progress_ring.h"
#include "kit/scan_controls.h"
#include "kit/text_button.h"
#include "platform/environment.h"
#include "screens/home/home_screen.h"
#include "screens/storage/storage_bar_widget.h"
#include "screens/storage/storage_treemap.h"
#include "screens/storage/table_source_note.h"
#include "theme.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quenra::ui {

namespace {

// The values double as page indexes in m_body, so the constructor has to insert the pages in this
// order.
enum BodyPage { progressPage, listPage, emptyPage };

} // namespace

// Widgets are created before the connections and layouts that use them, and refresh() comes last
// because it touches nearly all of them.
StorageScreen::StorageScreen(AppProvider *hub, HomeScreen *home, QWidget *parent)
    : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("storageScreen"));

    auto *header = new ScreenHeader(
        QStringLiteral("storage"), QStringLiteral("Storage Hotspots"),
        QStringLiteral("Find the largest directories on your machine so you can free up space manually"),
        Palette::primary, this);

    m_path = new PathField(QString(), QStringLiteral("Directory to analyze..."),
                           QStringLiteral("Select directory to analyze"), this);
    m_path->setObjectName(QStringLiteral("storagePathField"));
    if (home)
        home->keepStoragePath(m_path);
    else
        m_path->setText(platform::userProfile());
    m_controls = new ScanControls(
        m_path,
        [this] {
            // Without a root from the field no scan is started.
            if (const auto root = m_path->takeRoot())
                m_hub->startStorageScan(*root);
        },
        [this] { m_hub->stopStorageScan(); }, this);
    GradientButton *analyze = m_controls->scanButton();
    analyze->setObjectName(QStringLiteral("analyzeButton"));
    analyze->setLabel(QStringLiteral("Analyze"));
    analyze->setIcon(QStringLiteral("analytics"));

    m_info = new Label(QString(), 12, 400, Palette::textSmall, this);
    m_info->setObjectName(QStringLiteral("storageInfo"));
    m_onDisk = new CheckBox(QStringLiteral("Size on disk"), this);
    m_onDisk->setObjectName(QStringLiteral("sizeOnDisk"));
    m_onDisk->setToolTip(QStringLiteral("Show the bytes each entry occupies on disk instead of its length"));
    // The lambda reads storageScanRoot when it is called, so the arguments name the root current
    // at that time and not the one at construction.
    m_source = new TableSourceNote(
        [this] { return TableSourceNote::reopenArgs(QStringLiteral("storage"), m_hub->storageScanRoot); }, this);
    // One line for what was found, how it was read and the measure: the results keep the height.
    auto *infoRow = new QHBoxLayout;
    infoRow->setSpacing(16);
    infoRow->addWidget(m_info);
    infoRow->addWidget(m_source, 1);
    infoRow->addWidget(m_onDisk);

    // Measuring: the ring, its caption and how far it has come.
    auto *progress = new QWidget;
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new ProgressRing(44, 4, Palette::positive, progress), 0, Qt::AlignHCenter);
    progressColumn->addSpacing(12);
    progressColumn->addWidget(
        new Label(QStringLiteral("Calculating directory sizes..."), 14, 400, Palette::textSmall, progress), 0,
        Qt::AlignHCenter);
    m_progress = new ElidedLabel(QString(), 11, 400, Palette::textSmall, 1, progress);
    m_progress->setObjectName(QStringLiteral("measureProgress"));
    m_progress->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    progressColumn->addWidget(m_progress);
    progressColumn->addStretch(1);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("storageList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(10);
    // The note and the stretch after it are the fixed tail of the list: addRows() inserts rows by
    // index from 0, which keeps them in front of both.
    m_leftOut = new Label(QString(), 12, 400, Palette::textSmall, m_list);
    m_leftOut->setObjectName(QStringLiteral("listLeftOut"));
    m_listLayout->addWidget(m_leftOut);
    m_listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_list);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #storageList { background: transparent; }"));

    // The treemap beside the list, with the folders drilled into above it and its colours below.
    m_treemap = new StorageTreemap(hub);
    // This layout and the treemap start without a parent and pass to the results widget when
    // mapColumn is added to resultsRow.
    m_crumbs = new QHBoxLayout;
    m_crumbs->setSpacing(6);
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("treemapLegend"));
    m_legend = new FlowLayout(12, 4, legend);
    m_legend->setContentsMargins(0, 0, 0, 0);
    auto *mapColumn = new QVBoxLayout;
    // The page has no bottom margin (lists scroll under the edge); the legend is the last line
    // of a column that does not scroll, so it keeps clear of the window's edge.
    mapColumn->setContentsMargins(0, 0, 0, Metrics::pagePadding / 2);
    mapColumn->setSpacing(8);
    mapColumn->addLayout(m_crumbs);
    mapColumn->addWidget(m_treemap, 1);
    mapColumn->addWidget(legend);
    // The treemap emits this after new items, a change of measure, a drill-down and a step back
    // up. It has already laid itself out by then, so all three rebuilds read the new view.
    connect(m_treemap, &StorageTreemap::trailChanged, this, [this] {
        showTrail();
        showList();
        showLegend();
    });
    // The treemap holds the measure in use. The list reads it back through onDisk() instead of
    // asking the check box, so the two halves of the page agree.
    connect(m_onDisk, &QAbstractButton::toggled, m_treemap, &StorageTreemap::setOnDisk);
    auto *results = new QWidget;
    auto *resultsRow = new QHBoxLayout(results);
    resultsRow->setContentsMargins(0, 0, 0, 0);
    resultsRow->setSpacing(16);
    resultsRow->addWidget(scroll, 1);
    resultsRow->addLayout(mapColumn, 1);

    auto *empty = m_empty = new EmptyState(QStringLiteral("storage"), QStringLiteral("No data yet"),
                                           QStringLiteral("Select a directory and press Analyze"));
    empty->setObjectName(QStringLiteral("storageEmpty"));

    m_body = new QStackedWidget(this);
    m_body->insertWidget(progressPage, progress);
    m_body->insertWidget(listPage, results);
    m_body->insertWidget(emptyPage, empty);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(16);
    column->addWidget(header);
    column->addWidget(m_controls);
    column->addLayout(infoRow);
    column->addWidget(m_body, 1);

    // The first refresh() is called directly, so that the page matches the hub's present state
    // without waiting for a redraw.
    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

// Walks the layout from top to bottom. The cast drops the note and the stretch, whose widget() is
// null, and rows already taken out by showList() are not counted even while their deletion is
// pending.
QList<StorageBarWidget *> StorageScreen::rows() const {
    QList<StorageBarWidget *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *row = qobject_cast<StorageBarWidget *>(m_listLayout->itemAt(i)->widget()))
            out << row;
    return out;
}

// Can run on every redraw, because setItems() returns early when the data is equal and the rows
// and the folder drilled into then stay as they are.
void StorageScreen::refresh() {
    const bool scanning = m_hub->storageScanState == ScanState::scanning;
    const QList<StorageItem> &items = m_hub->storageItems;

    m_controls->setScanning(scanning);
    const QString found = countOf(items.size(), QStringLiteral("directory"), QStringLiteral("directories")) +
                          QStringLiteral(" found • tap name to copy path");
    // A stopped scan keeps this line visible even with no items, so that an empty result is still
    // marked as partial.
    m_info->setVisible(!items.isEmpty() || m_hub->scanStopped(m_hub->storageScanState));
    m_info->setText(m_hub->scanStopped(m_hub->storageScanState) ? QStringLiteral("Stopped — partial results • ") + found
                                                                : found);
    m_onDisk->setVisible(!items.isEmpty());
    // During a scan an empty source replaces the one that belongs to the previous result.
    m_source->showSource(scanning ? ListingSource{} : m_hub->storageSource);

    // The three texts go into one arg() call, which fills the places in a single pass; chained
    // calls would replace a "%1" that happens to be part of the path.
    if (m_hub->storageEntriesMeasured > 0)
        m_progress->setText(QStringLiteral("%1 %2 measured  •  %3")
                                .arg(formatCount(qint64(m_hub->storageEntriesMeasured)),
                                     m_hub->storageEntriesMeasured == 1 ? QStringLiteral("entry")
                                                                        : QStringLiteral("entries"),
                                     m_hub->storageMeasuringPath));
    else
        m_progress->setText(QString());

    m_path->showProblem(m_empty, m_hub->storageRootError);
    // Scanning is tested first, so items already in the hub stay behind the progress page until
    // the scan ends.
    if (scanning)
        m_body->setCurrentIndex(progressPage);
    else
        m_body->setCurrentIndex(items.isEmpty() ? emptyPage : listPage);
    // A new result starts the treemap again at its top, and the list with it.
    m_treemap->setItems(items, m_hub->storageWhole);
}

// Takes entries, total and left-out figures from the treemap, never from the hub, so both halves
// describe the same folder.
void StorageScreen::showList() {
    const QList<StorageItem> &view = m_treemap->view();
    const qint64 whole = m_treemap->measureOf(m_treemap->viewFolder());
    const qint64 leftOut = m_treemap->leftOutCount();
    m_leftOut->setVisible(leftOut > 0);
    m_leftOut->setText(StorageTreemap::smallerText(leftOut, m_treemap->leftOutBytes()) +
                       QStringLiteral(" not listed"));
    // All three values matter: with equal entries, a new total changes each share and a new
    // measure changes the figures shown. Returning here also leaves m_generation alone, so a batch
    // still being added runs to its end.
    if (view == m_shown && whole == m_shownWhole && m_treemap->onDisk() == m_shownOnDisk)
        return;
    // The rows leave the layout at once, since addRows() works out where to start from
    // rows().size(). They are deleted later and hidden until then, so they don't linger on top of
    // the new ones.
    for (StorageBarWidget *row : rows()) {
        m_listLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_shown = view;
    m_shownWhole = whole;
    m_shownOnDisk = m_treemap->onDisk();
    // Raising the number first makes a timer still waiting for the old rows give up when it fires.
    addRows(++m_generation);
}

void StorageScreen::showLegend() {
    // takeAt() hands over only the layout item; the chip in it still belongs to its parent widget,
    // so both have to be deleted.
    while (QLayoutItem *item = m_legend->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StorageTreemap::LegendEntry &entry : m_treemap->legend()) {
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("legendEntry"));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto *swatch = new Card(entry.color, Qt::transparent, 2, chip);
        swatch->setFixedSize(10, 10);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        row->addWidget(new Label(entry.text, 11, 400, Palette::textSmall, chip));
        m_legend->addWidget(chip);
    }
}

void StorageScreen::showTrail() {
    while (QLayoutItem *item = m_crumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The analysed folder, then each folder drilled into; all but the last go back to it.
    const StorageItem &whole = m_hub->storageWhole;
    // Falls back from the name to the path, and then to the folder that holds the first item: for
    // an item at /data/work/a the crumb reads "work".
    QString top = whole.name.isEmpty() ? whole.path : whole.name;
    if (top.isEmpty() && !m_hub->storageItems.isEmpty())
        top = QFileInfo(m_hub->storageItems.first().path).dir().dirName();
    QStringList names{top};
    for (const StorageItem &folder : m_treemap->trail())
        names << folder.name;
    // A crumb's depth is the number of folders kept when it is clicked. With A and B drilled into,
    // names is {top, A, B}: crumb 0 empties the trail, crumb 1 leaves A, and B is a plain label
    // because it is already open.
    for (int depth = 0; depth < names.size(); ++depth) {
        if (depth > 0)
            m_crumbs->addWidget(new Label(QStringLiteral("\u203A"), 13, 600, Palette::textSmall, this));
        if (depth + 1 == names.size()) {
            auto *here = new Label(names[depth], 13, 600, Palette::textMedium, this);
            here->setObjectName(QStringLiteral("crumbHere"));
            m_crumbs->addWidget(here);
            continue;
        }
        auto *back = new TextButton(names[depth], Palette::accentLight, 13, 600, this);
        back->setObjectName(QStringLiteral("crumb%1").arg(depth));
        connect(back, &QAbstractButton::clicked, m_treemap, [map = m_treemap, depth] { map->goUp(depth); });
        m_crumbs->addWidget(back);
    }
    m_crumbs->addStretch(1);
}

// Adds at most four rows, then queues itself again with a zero timer. Ten entries arrive as 0 to
// 3, 4 to 7 and 8 to 9.
void StorageScreen::addRows(quint64 generation) {
    constexpr int kRowsPerTurn = 4;
    // A stale call returns without setting a new timer, which ends its chain.
    if (generation != m_generation)
        return;
    // The start is counted from the layout, so no position has to be carried between turns; it
    // relies on showList() having removed the old rows.
    const int from = int(rows().size());
    const int to = std::min(int(m_shown.size()), from + kRowsPerTurn);
    // Each row's share is of the folder the treemap shows, so that the shares add up to it.
    for (int i = from; i < to; ++i)
        m_listLayout->insertWidget(i, new StorageBarWidget(m_shown.at(i), m_shownWhole, i, m_list, m_shownOnDisk));
    if (to < m_shown.size())
        QTimer::singleShot(0, this, [this, generation] { addRows(generation); });
}

} // namespace quenra::ui
