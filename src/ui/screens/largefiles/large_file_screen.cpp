/*
 * Lets the user scan a folder for big files, filter them by extension, open them in Explorer and
 * delete them. The results and the scan state live in the hub; the screen itself keeps the chosen
 * extension and minimum size. The constructor builds the widgets once, and refresh() then redraws
 * them from the hub, both on hub changes and after a click on a chip. refresh() updates the chips,
 * passes the filtered files to the model and picks the page to show. Clicks on a row go through
 * RowClickView to onRowClicked(), which tells the painted delete button from the rest of the row
 * by the column geometry.
 */
#include "screens/largefiles/large_file_screen.h"

#include "fs/failure_lines.h"
#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/action_words.h"
#include "kit/clean_summary.h"
#include "kit/check_chip.h"
#include "kit/clear_scroll_area.h"
#include "kit/confirm_dialog.h"
#include "kit/dropdown_box.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/scan_controls.h"
#include "kit/screen_header.h"
#include "screens/largefiles/large_file_list.h"
#include "screens/storage/table_source_note.h"
#include "theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>


namespace quenra::ui {

namespace {

const QColor &accent() {
    return Palette::positive;
}

// The column headings, placed by the same rule as the rows below them.
class LargeFileHeadings : public QWidget {
public:
    explicit LargeFileHeadings(QWidget *parent) : QWidget(parent) { setFixedHeight(22); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // The columns follow from this widget's own width, so the headings line up with the rows
        // only while this widget and the list are equally wide.
        const LargeFileColumns c = LargeFileColumns::forRow(QRect(0, 0, width(), height()));
        p.setFont(AppTheme::font(10, 700));
        p.setPen(Palette::textSmall);
        // Takes just the left edge and width from the column; the text is centred over the full
        // height of the widget. That is why the FILE rectangle below can have a height of 0.
        const auto at = [&](const QRect &column, const QString &text, Qt::Alignment align) {
            p.drawText(QRect(column.left(), 0, column.width(), height()), align | Qt::AlignVCenter, text);
        };
        // One heading covers two columns, from the left edge of the icon to the right edge of the
        // name.
        at(QRect(c.icon.left(), 0, c.name.right() - c.icon.left(), 0), QStringLiteral("FILE"), Qt::AlignLeft);
        at(c.path, QStringLiteral("PATH"), Qt::AlignLeft);
        at(c.modified, QStringLiteral("MODIFIED"), Qt::AlignLeft);
        at(c.size, QStringLiteral("SIZE"), Qt::AlignRight);
    }
};

// Forwards where a row was pressed, since the delete button is part of the painted row.
class RowClickView : public QListView {
public:
    // Gets the row and the position inside that row, not inside the viewport. It may stay unset,
    // in which case clicks do nothing extra.
    std::function<void(const QModelIndex &, const QPoint &)> onClick;
    using QListView::QListView;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        QListView::mouseReleaseEvent(event);
        // The position is made relative to the row's top left corner, so the receiver can compare
        // it with columns laid out for a row at the origin. A release at y 130 on a row that
        // starts at y 120 arrives as y 10.
        if (index.isValid() && event->button() == Qt::LeftButton && onClick)
            onClick(index, event->position().toPoint() - visualRect(index).topLeft());
    }
};

EmptyState *emptyText(const QString &text, QWidget *parent) {
    return new EmptyState(QStringLiteral("storage"), text, QString(), parent);
}

} // namespace

// The extensions that can get a chip, in the order the chips appear. They must be lower case and
// start with a dot, because they are looked up among lower-cased file extensions. Files of other
// kinds are listed under "All" alone.
const QStringList &LargeFileScreen::chipExtensions() {
    static const QStringList list{".zip", ".rar", ".iso", ".mp4", ".mkv", ".exe", ".msi", ".log", ".img"};
    return list;
}

LargeFileScreen::LargeFileScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("largeFileScreen"));
    // The default question. The hub is asked about the bin when the dialog opens, not when the
    // screen is built, so the text and the button follow the setting of that moment.
    confirmDelete = [hub](QWidget *parent, const LargeFileItem &item) {
        return ConfirmDialog::ask(parent, QStringLiteral("Delete File?"),
                                  (hub->movesToRecycleBin() ? QStringLiteral("Move to the Recycle Bin:\n")
                                                            : QStringLiteral("Permanently delete:\n")) +
                                      item.path + QStringLiteral("\n\nSize: ") + formatBytes(item.sizeBytes),
                                  deleteActionText(hub->movesToRecycleBin()),
                                  Palette::red);
    };

    m_header =
        new ScreenHeader(QStringLiteral("storage"), QStringLiteral("Large File Hunter"), accent(), this);
    m_header->subtitleLabel()->setObjectName(QStringLiteral("largeFileStatus"));
    m_cleanSummary = new CleanSummary(m_header);
    m_header->titleColumn()->addWidget(m_cleanSummary);

    // The folder of the results still shown, so that the field never names another one; else
    // where the last scan went.
    m_path = new PathField(hub->largeFileScanRoot.isEmpty() ? QString()
                                                           : QDir::toNativeSeparators(hub->largeFileScanRoot),
                           QStringLiteral("Directory to scan…"),
                           QStringLiteral("Select directory"), this);
    // The numbers are megabytes and go to the hub unchanged, which makes 1024 the 1 GB choice. The
    // initial value of _minSizeMb, 50, is one of the entries.
    m_size = new DropdownBox({{10, QStringLiteral("> 10 MB")},
                              {50, QStringLiteral("> 50 MB")},
                              {100, QStringLiteral("> 100 MB")},
                              {500, QStringLiteral("> 500 MB")},
                              {1024, QStringLiteral("> 1 GB")}},
                             _minSizeMb, this);
    m_size->setObjectName(QStringLiteral("minSizeBox"));
    // A new minimum is only remembered for the next scan. The results on screen are not filtered
    // by it, and the message about an empty result uses the minimum the hub scanned with.
    connect(m_size, &DropdownBox::valueChosen, this, [this](int value) { _minSizeMb = value; });
    m_controls = new ScanControls(
        m_path,
        [this] {
            // If the field yields no folder, no scan starts.
            if (const auto root = m_path->takeRoot())
                m_hub->startLargeFileScan(*root, _minSizeMb);
        },
        [this] { m_hub->stopLargeFileScan(); }, this);
    m_controls->addChooser(m_size);

    m_progress = new LinearProgress(accent(), 3, this);
    m_unreadable = new Label(QString(), 12, 500, Palette::orange, this);
    m_unreadable->setObjectName(QStringLiteral("unreadableFolders"));
    m_unreadable->setWordWrap(true);

    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("extensionChips"));
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    // The stretch pushes the chips to the left. syncChips() inserts new chips at indexes in front
    // of it, so it stays the last item of the row.
    m_chipRow->addStretch(1);
    QScrollArea *chipScroll = m_chipScroll = makeClearScrollArea(m_chips, this);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(34);

    m_headings = new LargeFileHeadings(this);
    m_model = new LargeFileModel(this);
    auto *view = new RowClickView(this);
    view->onClick = [this](const QModelIndex &index, const QPoint &pos) { onRowClicked(index, pos); };
    m_list = view;
    m_list->setObjectName(QStringLiteral("largeFileList"));
    m_list->setModel(m_model);
    auto *delegate = new LargeFileDelegate(m_list);
    // The hub is asked on each call, so the answer follows a changed setting without a new
    // delegate.
    delegate->movesToRecycleBin = [hub] { return hub->movesToRecycleBin(); };
    m_list->setItemDelegate(delegate);
    m_list->setMouseTracking(true);
    // Rows have no selected state: a click acts at once through onClick.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Lets the view take one row's size for all of them, which spares measuring a long list. It
    // has to go if the delegate ever returns differing heights.
    m_list->setUniformItemSizes(true);
    // Rows are exactly as wide as the list, whether or not its scroll bar shows.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the list is resized; the default mode would leave them at their
    // old width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);

    m_emptyDone = emptyText(QStringLiteral("No files match the filter."), this);
    m_emptyIdle = emptyText(QStringLiteral("Enter a path and click Scan."), this);
    m_stack = new QStackedWidget(this);
    // refresh() picks the pages by number, so this order is fixed: 0 the list, 1 finished without
    // rows, 2 not scanned yet, 3 scanning.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyDone);
    m_stack->addWidget(m_emptyIdle);
    m_stack->addWidget(emptyText(QStringLiteral("Scanning…"), this));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addWidget(m_controls);
    column->addWidget(m_progress);
    // Whether the list came from the drive's file table (or could, as administrator).
    m_source = new TableSourceNote(
        [this] { return TableSourceNote::reopenArgs(QStringLiteral("large-files"), m_hub->largeFileScanRoot); },
        this);
    column->addWidget(m_source);
    column->addWidget(m_unreadable);
    column->addWidget(chipScroll);
    column->addWidget(m_headings);
    column->addWidget(m_stack, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    // Shows what the hub already holds, such as the results of an earlier scan. It has to come
    // after the widgets above are made, since refresh() uses them without null checks.
    refresh();
}

// "All" is a marker rather than an extension and returns the hub's list as it is. Otherwise the
// file's extension is lower-cased before comparing, so a file with ".MKV" passes the ".mkv"
// filter.
QList<LargeFileItem> LargeFileScreen::shownItems() const {
    if (_selectedExt == QLatin1String("All"))
        return m_hub->largeFiles;
    QList<LargeFileItem> shown;
    for (const LargeFileItem &item : m_hub->largeFiles)
        if (item.extension.toLower() == _selectedExt)
            shown.append(item);
    return shown;
}

void LargeFileScreen::syncChips() {
    // Chips stay in place and change their counts: a chip must outlive its own click (the click
    // redraws the screen), and a scan that notifies per snapshot must not remake the row.
    const QList<LargeFileItem> &files = m_hub->largeFiles;
    // Counts the files per lower-cased extension in one pass, over the whole result and not the
    // filtered one, so choosing a chip does not change the numbers on the others.
    QHash<QString, qsizetype> counts;
    for (const LargeFileItem &item : files)
        ++counts[item.extension.toLower()];
    // The layout index of the next chip. As the chips are visited in a fixed order and vanished
    // ones leave the layout, existing chips already stand at their index and new ones slot in.
    // With All, .zip and .mp4 shown, a first .rar file puts its chip at index 2, between .zip and
    // .mp4.
    int at = 0;
    const auto place = [this, &at](const QString &ext, qsizetype count) {
        const QString text = QStringLiteral("%1 (%2)").arg(ext).arg(count);
        // A reference into the hash: an unknown extension gets a null entry here, which the
        // assignment below fills. Nothing may insert into m_chipFor while the reference is in use.
        CheckChip *&chip = m_chipFor[ext];
        if (!chip) {
            chip = new CheckChip(text, accent(), m_chips);
            chip->setObjectName(QStringLiteral("chip") + ext);
            connect(chip, &QAbstractButton::clicked, this, [this, ext] {
                _selectedExt = ext;
                refresh();
            });
            m_chipRow->insertWidget(at, chip);
        } else if (chip->text() != text) {
            chip->setText(text);
        }
        chip->setSelected(ext == _selectedExt);
        ++at;
    };
    place(QStringLiteral("All"), files.size());
    for (const QString &ext : chipExtensions()) {
        if (const qsizetype count = counts.value(ext); count > 0) {
            place(ext, count);
        } else if (CheckChip *gone = m_chipFor.take(ext)) {
            // The chip leaves the layout at once to keep the indexes right, and is hidden because
            // it would stay visible until it is deleted. deleteLater() waits for the event loop,
            // as this code can run inside the chip's own clicked signal.
            m_chipRow->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    }
}

void LargeFileScreen::refresh() {
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("large_file")));
    const bool scanning = m_hub->largeFileScanState == ScanState::scanning;
    const bool done = m_hub->largeFileScanState == ScanState::done;
    const QList<LargeFileItem> &files = m_hub->largeFiles;
    if (scanning)
        m_header->setSubtitle(
            QStringLiteral("Scanning — %1 found so far…")
                .arg(countOf(files.size(), QStringLiteral("large file"), QStringLiteral("large files"))));
    else if (done)
        m_header->setSubtitle(QStringLiteral("%1 • %2 total")
                                  .arg(countOf(files.size(), QStringLiteral("file"), QStringLiteral("files")),
                                       formatBytes(m_hub->totalLargeFilesSize())));
    else
        m_header->setSubtitle(QStringLiteral("Find the biggest files on your machine"));
    m_controls->setScanning(scanning);
    m_progress->setVisible(scanning);
    m_source->showSource(scanning ? ListingSource{} : m_hub->largeFileSource);
    const QString unreadable =
        fs::unreadableFoldersLine(m_hub->largeFileUnreadableFolders, m_hub->largeFileFirstUnreadable);
    m_unreadable->setText(unreadable);
    m_unreadable->setVisible(!unreadable.isEmpty() && !scanning);

    // Tests the whole result and not the filtered one, so the chips stay when the filter matches
    // nothing and the user can go back to "All".
    m_chipScroll->setVisible(!files.isEmpty());
    if (!files.isEmpty())
        syncChips();

    const QList<LargeFileItem> shown = shownItems();
    m_headings->setVisible(!shown.isEmpty());
    // The bars are measured against the first file of the unfiltered list, which relies on the hub
    // keeping the largest first. If that is an 8 GB .iso, a 2 GB .zip is still measured against 8
    // GB when only .zip files are shown.
    m_model->setItems(shown, files.isEmpty() ? 0 : files.first().sizeBytes);
    // An empty list says what happened: still scanning, stopped, nothing that large there, or
    // nothing of the chosen kind.
    QString why = m_hub->largeFileRootError;
    // A root error outranks the other reasons, and a stopped scan outranks an empty result, since
    // a partial scan cannot tell that nothing is there. The text stays empty when there are files
    // but none of the chosen extension.
    if (why.isEmpty() && done && m_hub->scanStopped(m_hub->largeFileScanState))
        why = QStringLiteral("Stopped — partial results");
    else if (why.isEmpty() && done && files.isEmpty())
        why = QStringLiteral("No files of %1 MB or more in %2")
                  .arg(m_hub->largeFileScanMinMb)
                  .arg(QDir::toNativeSeparators(m_hub->largeFileScanRoot));
    if (!m_hub->largeFileRootError.isEmpty())
        m_path->showProblem(m_emptyDone, why);
    else
        m_emptyDone->setProblem(why);
    // Rows win over the scan state, so a running scan shows what it has found so far. The state
    // decides only when no row is left: 3 while scanning, 1 when done, otherwise 2.
    m_stack->setCurrentIndex(!shown.isEmpty() ? 0 : scanning ? 3 : done ? 1 : 2);
    // Replaces the subtitle set above for a finished scan, so it must stay after it.
    if (done && m_hub->scanStopped(m_hub->largeFileScanState) && !files.isEmpty())
        m_header->setSubtitle(QStringLiteral("Stopped — partial results • %1 • %2")
                                  .arg(countOf(files.size(), QStringLiteral("file"), QStringLiteral("files")),
                                       formatBytes(m_hub->totalLargeFilesSize())));
}

void LargeFileScreen::onRowClicked(const QModelIndex &index, const QPoint &pos) {
    // A copy, because the model can receive new items while the question is open or the deletion
    // runs, and a reference into its list would then dangle.
    const LargeFileItem item = m_model->item(index.row());
    const QRect row(QPoint(0, 0), m_list->visualRect(index).size());
    // The row is placed at the origin to match pos. The inset turns a row 60 pixels high into one
    // from y 3 to y 56, and it has to agree with the one used for painting, or the clickable area
    // drifts away from the visible button.
    if (LargeFileColumns::forRow(row.adjusted(0, 3, 0, -3)).remove.contains(pos)) {
        if (!confirmDelete(this, item))
            return;
        // A second question follows only if the deletion failed and the hub gives a refusal by the
        // bin; other failures end here. The retry passes true to delete for good and an empty
        // callback, so it cannot ask again.
        m_hub->deleteLargeFile(item, [this, item](bool deleted) {
            // The bin would not take it: deleting it for good is the user's call.
            if (!deleted && !m_hub->largeFileBinRefusal.isEmpty() &&
                ConfirmDialog::ask(this, QStringLiteral("Delete Permanently?"),
                                   m_hub->largeFileBinRefusal +
                                       QStringLiteral("\n\nDelete it permanently instead?"),
                                   QStringLiteral("Delete"), Palette::red))
                m_hub->deleteLargeFile(item, {}, true);
        });
        return;
    }
    m_hub->openFileInExplorer(item.path);
}

} // namespace quenra::ui
