#include "screens/duplicates/duplicate_finder_screen.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/badge.h"
#include "kit/banner.h"
#include "kit/confirm_dialog.h"
#include "kit/dropdown_box.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/outline_button.h"
#include "kit/path_field.h"
#include "kit/plural.h"
#include "kit/scan_controls.h"
#include "kit/screen_header.h"
#include "screens/duplicates/duplicate_group_list.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

const QColor &accent() {
    return Palette::primary;
}

// Hands a press and its place in the row to the screen: the row's parts are painted, not widgets.
class PressTreeView : public QTreeView {
public:
    std::function<void(const QModelIndex &, const QPoint &)> onPress;
    using QTreeView::QTreeView;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton && onPress) {
            onPress(index, event->position().toPoint() - visualRect(index).topLeft());
            return;
        }
        QTreeView::mouseReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

EmptyState *emptyText(const QString &text, QWidget *parent) {
    return new EmptyState(QStringLiteral("file_copy"), text, QString(), parent);
}

} // namespace

DuplicateFinderScreen::DuplicateFinderScreen(AppProvider *hub, QWidget *parent)
    : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("duplicateFinderScreen"));
    confirmDelete = [](QWidget *parent, int count, qint64 bytes, const QStringList &keptWhole) {
        // The guard keeps every group whose copies are all selected: say so before, not after.
        QString kept;
        if (!keptWhole.isEmpty())
            kept = QStringLiteral("\n\nEvery copy is selected in %1, which will be kept as %2: %3")
                       .arg(countOf(keptWhole.size(), QStringLiteral("group"), QStringLiteral("groups")),
                            keptWhole.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"),
                            keptWhole.join(QStringLiteral(", ")));
        return ConfirmDialog::ask(parent, QStringLiteral("Confirm Deletion"),
                                  QStringLiteral("Permanently delete %1 (%2)?%3\n\nThis cannot be undone.")
                                      .arg(countOf(count, QStringLiteral("file"), QStringLiteral("files")),
                                           formatBytes(bytes), kept),
                                  QStringLiteral("Delete"), Palette::red);
    };

    m_header = new ScreenHeader(QStringLiteral("file_copy"), QStringLiteral("Duplicate File Finder"),
                                accent(), this);
    m_header->subtitleLabel()->setObjectName(QStringLiteral("duplicateStatus"));
    m_cleanSummary = new CleanSummary(m_header);
    m_header->titleColumn()->addWidget(m_cleanSummary);
    m_chip = new Badge(QString(), Palette::white, Palette::red, 11, 600, this);
    m_chip->setObjectName(QStringLiteral("selectionChip"));
    m_header->addTrailing(m_chip);

    m_path =
        new PathField(QString(), QStringLiteral("Folder to scan…"), QStringLiteral("Select folder"), this);
    m_size = new DropdownBox({{1, QStringLiteral("> 1 KB")},
                              {10, QStringLiteral("> 10 KB")},
                              {100, QStringLiteral("> 100 KB")},
                              {1024, QStringLiteral("> 1 MB")},
                              {10240, QStringLiteral("> 10 MB")}},
                             _minSizeKb, this);
    m_size->setObjectName(QStringLiteral("minSizeBox"));
    connect(m_size, &DropdownBox::valueChosen, this, [this](int value) { _minSizeKb = value; });
    m_delete = new GradientButton(QStringLiteral("Delete Selected"), QStringLiteral("delete"),
                                  [this] { _confirmDelete(); });
    m_delete->setObjectName(QStringLiteral("deleteSelectedButton"));
    m_delete->setDestructive(true);
    m_controls = new ScanControls(
        m_path,
        [this] {
            if (const auto root = m_path->takeRoot())
                m_hub->startDuplicateScan(*root, _minSizeKb);
        },
        [this] { m_hub->stopDuplicateScan(); }, this);
    m_controls->addChooser(m_size);
    m_controls->addAction(m_delete);

    m_progress = new LinearProgress(accent(), 3, this);
    auto *notice =
        new Banner(QStringLiteral("warning_amber"),
                   QStringLiteral("CAUTION: Review each group carefully. Files with the same hash may "
                                  "serve different purposes in different locations."),
                   Palette::orange, this);
    // Selection helpers for every group at once.
    m_keepAll = new QWidget(this);
    auto *keepRow = new QHBoxLayout(m_keepAll);
    keepRow->setContentsMargins(0, 0, 0, 0);
    keepRow->setSpacing(10);
    keepRow->addWidget(new Label(QStringLiteral("In every group:"), 12, 500, Palette::textSmall, m_keepAll));
    const auto keepButton = [this, keepRow](const QString &label, const QString &name, DuplicateKeep rule) {
        auto *button = new OutlineButton(
            label, QStringLiteral("done_all"), Palette::orange,
            [this, rule] { m_hub->selectAllExceptKept(-1, rule); }, m_keepAll);
        button->setObjectName(name);
        keepRow->addWidget(button);
    };
    keepButton(QStringLiteral("Keep Oldest"), QStringLiteral("keepOldestAll"), DuplicateKeep::oldest);
    keepButton(QStringLiteral("Keep Shortest Path"), QStringLiteral("keepShortestAll"),
               DuplicateKeep::shortestPath);
    keepRow->addStretch(1);
    m_message = new Label(QString(), 12, 500, Palette::orange, this);
    m_message->setObjectName(QStringLiteral("deleteMessage"));
    m_message->setWordWrap(true);

    m_model = new DuplicateGroupModel(&hub->dupGroups, this);
    auto *view = new PressTreeView(this);
    view->onPress = [this](const QModelIndex &index, const QPoint &pos) { pressRow(index, pos); };
    m_view = view;
    m_view->setObjectName(QStringLiteral("groupList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new DuplicateGroupDelegate(m_view));
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(false);
    m_view->setIndentation(0);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    // By rows: a tree scrolled by pixels with rows of unlike heights measures every row above
    // the one it paints, which tens of thousands of groups make far too slow.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setCursor(Qt::PointingHandCursor);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_view);
    m_emptyDone = emptyText(QStringLiteral("No duplicates found — your files are clean!"), this);
    m_stack->addWidget(m_emptyDone);
    m_stack->addWidget(emptyText(QStringLiteral("Enter a folder path and click Scan."), this));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addWidget(m_controls);
    column->addWidget(m_progress);
    column->addWidget(notice);
    column->addWidget(m_keepAll);
    column->addWidget(m_message);
    column->addWidget(m_stack, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void DuplicateFinderScreen::refresh() {
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("duplicates")));
    const bool scanning = m_hub->dupScanState == ScanState::scanning;
    const bool done = m_hub->dupScanState == ScanState::done;
    const QList<DuplicateGroup> &groups = m_hub->dupGroups;
    QString status;
    if (scanning) {
        status = QStringLiteral("Scanning — %1 found so far…")
                     .arg(countOf(groups.size(), QStringLiteral("group"), QStringLiteral("groups")));
    } else if (done) {
        status = QStringLiteral("%1 • %2 wasted")
                     .arg(countOf(groups.size(), QStringLiteral("duplicate group"),
                                  QStringLiteral("duplicate groups")),
                          formatBytes(m_hub->totalDupWasted()));
        if (m_hub->dupUnreadableFolders > 0)
            status += QStringLiteral(" • %1 could not be read")
                          .arg(countOf(qint64(m_hub->dupUnreadableFolders), QStringLiteral("folder"),
                                       QStringLiteral("folders")));
    } else {
        status = QStringLiteral("Find and remove identical files by hash");
    }
    m_header->setSubtitle(status);

    const int selected = m_hub->selectedDuplicateCount();
    m_chip->setVisible(selected > 0);
    m_chip->setText(QStringLiteral("%1 (%2) selected")
                        .arg(countOf(selected, QStringLiteral("file"), QStringLiteral("files")),
                             formatBytes(m_hub->selectedDuplicateBytes())));
    m_delete->setVisible(selected > 0);
    m_delete->setEnabled(!m_hub->dupDeleting);
    m_controls->setScanning(scanning);
    m_progress->setVisible(scanning);
    m_keepAll->setVisible(!scanning && !groups.isEmpty());
    m_message->setText(m_hub->dupDeleteMessage);
    m_message->setVisible(!m_hub->dupDeleteMessage.isEmpty());

    if (m_model->generation() != m_hub->dupListGeneration) {
        // The list started over: open cards stay open while their groups are still there, and
        // the list keeps its place.
        const int scroll = m_view->verticalScrollBar()->value();
        m_model->sync(m_hub->dupListGeneration);
        QSet<QString> stillOpen;
        for (int row = 0; row < m_model->rowCount() && !m_open.isEmpty(); ++row) {
            const QString &hash = groups[row].hash;
            if (m_open.contains(hash)) {
                stillOpen.insert(hash);
                m_view->setExpanded(m_model->index(row, 0), true);
            }
        }
        m_open = stillOpen;
        m_view->verticalScrollBar()->setValue(scroll);
    } else {
        m_model->sync(m_hub->dupListGeneration);
    }
    // Selections are painted from the hub's records: the rows in sight are all that change.
    m_view->viewport()->update();
    m_path->showProblem(m_emptyDone, m_hub->dupRootError);
    m_stack->setCurrentIndex(!groups.isEmpty() ? 0 : done ? 1 : 2);
}

void DuplicateFinderScreen::pressRow(const QModelIndex &index, const QPoint &pos) {
    const int group = m_model->groupOf(index);
    if (m_model->isGroup(index)) {
        const bool open = !m_view->isExpanded(index);
        m_view->setExpanded(index, open);
        if (const DuplicateGroup *pressed = m_model->group(group); pressed && open)
            m_open.insert(pressed->hash);
        else if (pressed)
            m_open.remove(pressed->hash);
        return;
    }
    if (m_model->isActions(index)) {
        const DuplicateRowParts parts =
            DuplicateRowParts::forActions(QRect(QPoint(0, 0), m_view->visualRect(index).size()));
        if (parts.selectAllExceptFirst.contains(pos))
            m_hub->selectAllExceptFirst(group);
        else if (parts.keepOldest.contains(pos))
            m_hub->selectAllExceptKept(group, DuplicateKeep::oldest);
        else if (parts.keepShortestPath.contains(pos))
            m_hub->selectAllExceptKept(group, DuplicateKeep::shortestPath);
        else if (parts.deselectAll.contains(pos))
            m_hub->deselectAllDuplicates(group);
        return;
    }
    const int file = m_model->fileOf(index);
    if (const DuplicateFile *pressed = m_hub->duplicateFileAt(group, file))
        m_hub->setDuplicateSelected(group, file, !pressed->isSelected);
}

void DuplicateFinderScreen::_confirmDelete() {
    if (m_hub->selectedDuplicateCount() == 0 || m_hub->dupDeleting)
        return;
    const int count = m_hub->deletableDuplicateCount();
    if (confirmDelete(this, count, m_hub->deletableDuplicateBytes(), m_hub->duplicateGroupsKeptWhole()) &&
        count > 0)
        m_hub->deleteSelectedDuplicates([this] {
            // Files the bin would not take are still there and selected: the user decides.
            if (!m_hub->dupBinRefused.isEmpty() &&
                ConfirmDialog::ask(this, QStringLiteral("Delete Permanently?"),
                                   QStringLiteral("The Recycle Bin would not take %1 files.\n\nDelete them "
                                                  "permanently instead?")
                                       .arg(m_hub->dupBinRefused.size()),
                                   QStringLiteral("Delete"), Palette::red))
                m_hub->deleteSelectedDuplicates({}, true);
        });
}

} // namespace quenra::ui
