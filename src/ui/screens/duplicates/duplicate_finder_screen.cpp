/*
 * Shows the hub's groups of identical files in a tree, lets the user tick copies and deletes the
 * ticked ones after a question. Scan results, selection and messages live in the hub; the screen
 * holds the minimum size and the set of open groups. Presses reach pressRow with a position inside
 * the row, and it either opens a group or changes the selection in the hub. refresh then brings
 * header, buttons, tree and empty pages in line with the hub. Deletion runs from _confirmDelete
 * through a plan and confirmDelete back to the hub, with a second question for files the Recycle
 * Bin refused.
 */
#include "screens/duplicates/duplicate_finder_screen.h"

#include "fs/failure_lines.h"
#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/action_words.h"
#include "kit/clean_summary.h"
#include "kit/badge.h"
#include "kit/banner.h"
#include "kit/confirm_dialog.h"
#include "kit/dark_dialog.h"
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
#include "kit/text_button.h"
#include "screens/duplicates/duplicate_group_list.h"
#include "theme.h"

#include <QDir>
#include <QFontMetrics>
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
    // Called with the row and a point measured from the row's own top left corner. While it is
    // empty, releases go to the normal tree handling.
    std::function<void(const QModelIndex &, const QPoint &)> onPress;
    using QTreeView::QTreeView;

protected:
    // Acts on release and uses the row under the pointer at that moment. The row's corner is
    // subtracted because the parts of a row are laid out from zero: a release at y 131 on a row
    // starting at 120 arrives as 11. Other buttons and empty space are left to QTreeView.
    void mouseReleaseEvent(QMouseEvent *event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton && onPress) {
            onPress(index, event->position().toPoint() - visualRect(index).topLeft());
            return;
        }
        QTreeView::mouseReleaseEvent(event);
    }
    // Press and double click are swallowed so that QTreeView does not open or close rows by
    // itself, which would undo or double what pressRow does. Each release of a double click still
    // counts as one press.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

EmptyState *emptyText(const QString &text, QWidget *parent) {
    return new EmptyState(QStringLiteral("file_copy"), text, QString(), parent);
}

// Says why a selection deletes nothing; there is nothing to confirm.
void explainNothing(QWidget *parent, const QString &text) {
    // The dialog lives on the stack and exec blocks until it is closed, so it is gone when the
    // function returns.
    DarkDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("nothingToDelete"));
    dialog.setHeading(QStringLiteral("Nothing to Delete"));
    auto *label = new Label(text, 13, 400, Palette::textSmall, &dialog);
    label->setObjectName(QStringLiteral("confirmMessage"));
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    label->setMaximumWidth(480);
    dialog.body()->addWidget(label);
    TextButton *ok = dialog.addAction(QStringLiteral("OK"), Palette::accentLight, QStringLiteral("okButton"));
    QObject::connect(ok, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    dialog.setDefaultAction(ok);
    dialog.exec();
}

// Limits both the files and the groups named in the confirmation text. With 25 files, ten are
// listed, followed by "and 15 more".
constexpr int kListedFiles = 10;

} // namespace

// Builds the text from the plan and the bin setting alone. A plan without files gives an
// explanation instead of a question. Otherwise the text holds the question with count and size,
// the listed paths, a note on groups that keep a copy although every copy was selected, and
// whether the deletion can be undone.
QString DuplicateFinderScreen::confirmationText(const DuplicateDeletePlan &plan, bool toBin) {
    // Gives the number of groups and their names, such as ten names and "and 2 more" for twelve
    // groups. Both the explanation and the note further down use it.
    const auto groupsNamed = [&plan] {
        QStringList names = plan.keptWhole.mid(0, kListedFiles);
        if (plan.keptWhole.size() > kListedFiles)
            names << QStringLiteral("and %1 more").arg(plan.keptWhole.size() - kListedFiles);
        return QStringLiteral("%1 (%2)")
            .arg(countOf(plan.keptWhole.size(), QStringLiteral("group"), QStringLiteral("groups")),
                 names.join(QStringLiteral(", ")));
    };
    // Returns early because the rest of the text asks about files, and here there are none.
    if (plan.files.isEmpty())
        return QStringLiteral("Nothing will be deleted: every copy is selected in %1, and one copy of "
                              "each must stay.\n\nLeave at least one copy unticked in each group.")
            .arg(groupsNamed());
    const QString files = countOf(plan.files.size(), QStringLiteral("file"), QStringLiteral("files"));
    QString text = toBin ? QStringLiteral("Move %1 (%2) to the Recycle Bin?").arg(files, formatBytes(plan.bytes()))
                         : QStringLiteral("Permanently delete %1 (%2)?").arg(files, formatBytes(plan.bytes()));
    text += u'\n';
    // Each path on one line of the dialog: a long one loses the middle of its folder and, when
    // the name alone would take most of the line, the middle of its name too, so that copies
    // in different folders still read apart.
    const QFontMetrics metrics(AppTheme::font(13));
    // mid stops at the end of the list, so a plan with fewer than ten files needs no check.
    for (const auto &[path, bytes] : plan.files.mid(0, kListedFiles)) {
        const QString size = QStringLiteral("  ") + formatBytes(bytes);
        const QString shown = QDir::toNativeSeparators(path);
        // Within the narrowest the dialog's text gets (360), so that no line wraps.
        const int room = 350 - metrics.horizontalAdvance(size);
        // The folder is cut from the same converted path that is shown, so its length marks
        // exactly where the name begins.
        const QString folder = DuplicateGroupDelegate::folderOf(shown);
        // The name gets at most 11/20 of the room and the folder gets what the name leaves. With a
        // room of 300 pixels the name may take 165; a name only 60 wide leaves 240 for the folder.
        // The name must therefore be shortened first.
        const QString name = metrics.elidedText(shown.mid(folder.size()), Qt::ElideMiddle, room * 11 / 20);
        text += u'\n' +
                metrics.elidedText(folder, Qt::ElideMiddle, room - metrics.horizontalAdvance(name)) + name +
                size;
    }
    if (plan.files.size() > kListedFiles)
        text += QStringLiteral("\nand %1 more").arg(plan.files.size() - kListedFiles);
    if (!plan.keptWhole.isEmpty())
        text += QStringLiteral("\n\nEvery copy is selected in %1: kept as %2, since one copy must stay.")
                    .arg(groupsNamed(), plan.keptWhole.size() == 1 ? QStringLiteral("it is")
                                                                   : QStringLiteral("they are"));
    // Chooses between "it" and "them" by the number of files deleted, not by the number listed.
    const bool one = plan.files.size() == 1;
    text += toBin ? QStringLiteral("\n\nHistory can put %1 back while %2 in the Recycle Bin.")
                        .arg(one ? QStringLiteral("it") : QStringLiteral("them"),
                             one ? QStringLiteral("it is") : QStringLiteral("they are"))
                  : QStringLiteral("\n\nThis cannot be undone.");
    return text;
}

// Builds the widgets, connects them to the hub and finishes with a refresh, so results the hub
// already holds appear at once.
DuplicateFinderScreen::DuplicateFinderScreen(AppProvider *hub, QWidget *parent)
    : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("duplicateFinderScreen"));
    // The default question, kept in a member so that another function can take its place. It
    // returns true only when the user agrees; a plan without files is explained and counts as a
    // refusal.
    confirmDelete = [](QWidget *parent, const DuplicateDeletePlan &plan, bool toBin) {
        if (plan.files.isEmpty()) {
            explainNothing(parent, confirmationText(plan, toBin));
            return false;
        }
        return ConfirmDialog::ask(parent, QStringLiteral("Confirm Deletion"), confirmationText(plan, toBin),
                                  deleteActionText(toBin),
                                  Palette::red);
    };

    m_header = new ScreenHeader(QStringLiteral("file_copy"), QStringLiteral("Duplicate File Finder"),
                                accent(), this);
    m_header->subtitleLabel()->setObjectName(QStringLiteral("duplicateStatus"));
    m_cleanSummary = new CleanSummary(m_header);
    m_header->titleColumn()->addWidget(m_cleanSummary);
    m_chip = new Badge(QString(), Palette::white, Palette::red, 11, 600, this);
    m_chip->setObjectName(QStringLiteral("selectionChip"));
    m_header->addTrailing(m_chip);
    // The chip and "Delete Selected" come and go with the selection; the row keeps its places.
    const auto keepPlace = [](QWidget *widget) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    };
    keepPlace(m_chip);

    // The folder of the groups still shown, so that the field never names another one.
    m_path = new PathField(QDir::toNativeSeparators(hub->dupScanRoot), QStringLiteral("Folder to scan…"),
                           QStringLiteral("Select folder"), this);
    m_size = new DropdownBox({{1, QStringLiteral("> 1 KB")},
                              {10, QStringLiteral("> 10 KB")},
                              {100, QStringLiteral("> 100 KB")},
                              {1024, QStringLiteral("> 1 MB")},
                              {10240, QStringLiteral("> 10 MB")}},
                             _minSizeKb, this);
    m_size->setObjectName(QStringLiteral("minSizeBox"));
    // Only stores the value. It takes effect with the next scan, and the groups on show are not
    // filtered by it.
    connect(m_size, &DropdownBox::valueChosen, this, [this](int value) { _minSizeKb = value; });
    m_delete = new GradientButton(QStringLiteral("Delete Selected"), QStringLiteral("delete"),
                                  [this] { _confirmDelete(); });
    m_delete->setObjectName(QStringLiteral("deleteSelectedButton"));
    m_delete->setDestructive(true);
    keepPlace(m_delete);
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
    // Makes a button that applies one keep rule. The group number -1 stands for every group, while
    // pressRow passes the number of a single one.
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
    auto *deselect = new OutlineButton(
        QStringLiteral("Deselect All"), QStringLiteral("check_box_outline_blank"), Palette::textSmall,
        [this] { m_hub->deselectAllDuplicates(-1); }, m_keepAll);
    deselect->setObjectName(QStringLiteral("deselectAll"));
    keepRow->addWidget(deselect);
    keepRow->addStretch(1);
    m_message = new Label(QString(), 12, 500, Palette::orange, this);
    m_message->setObjectName(QStringLiteral("deleteMessage"));
    m_message->setWordWrap(true);
    m_unreadable = new Label(QString(), 12, 500, Palette::orange, this);
    m_unreadable->setObjectName(QStringLiteral("unreadableFolders"));
    m_unreadable->setWordWrap(true);

    // The model is given the address of the hub's list, not a copy, so the hub must outlive it.
    // refresh calls sync to tell the model that the list has changed.
    m_model = new DuplicateGroupModel(&hub->dupGroups, this);
    auto *view = new PressTreeView(this);
    view->onPress = [this](const QModelIndex &index, const QPoint &pos) { pressRow(index, pos); };
    m_view = view;
    m_view->setObjectName(QStringLiteral("groupList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new DuplicateGroupDelegate(m_view));
    m_view->setHeaderHidden(true);
    // Without decoration there is no arrow to click, so groups open and close through pressRow,
    // which also records them in m_open. Zero indentation lets the child rows use the full width.
    m_view->setRootIsDecorated(false);
    m_view->setIndentation(0);
    // The ticks are the selection and live in the hub; a second selection kept by the view would
    // only confuse the two.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    // By rows: a tree scrolled by pixels with rows of unlike heights measures every row above
    // the one it paints, which tens of thousands of groups make far too slow.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setCursor(Qt::PointingHandCursor);

    // The order of the pages is fixed, since refresh selects them by number: 0 the list, 1 nothing
    // found, 2 not scanned yet, 3 scanning. The page for nothing found is also kept in a member
    // because its text changes with the outcome.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_view);
    m_emptyDone = emptyText(QStringLiteral("No duplicates found — your files are clean!"), this);
    m_stack->addWidget(m_emptyDone);
    m_stack->addWidget(emptyText(QStringLiteral("Enter a folder path and click Scan."), this));
    m_stack->addWidget(emptyText(QStringLiteral("Scanning…"), this));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addWidget(m_controls);
    column->addWidget(m_progress);
    column->addWidget(m_unreadable);
    column->addWidget(notice);
    column->addWidget(m_keepAll);
    column->addWidget(m_message);
    column->addWidget(m_stack, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

// Redraws everything from the hub and may run at any time, also in the middle of a scan, when the
// groups found so far are already listed.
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
        // A stopped scan also ends in the done state, so it has to be told apart here; otherwise
        // partial results would read as complete.
        if (m_hub->scanStopped(m_hub->dupScanState))
            status = QStringLiteral("Stopped — partial results • ") + status;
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
    // While a deletion runs the button stays in view but is disabled, so a second one cannot be
    // started from it.
    m_delete->setEnabled(!m_hub->dupDeleting);
    m_controls->setScanning(scanning);
    m_progress->setVisible(scanning);
    // Hidden during a scan, when a rule for every group would miss the groups still to come.
    m_keepAll->setVisible(!scanning && !groups.isEmpty());
    const QString unreadable = fs::unreadableFoldersLine(m_hub->dupUnreadableFolders, m_hub->dupFirstUnreadable);
    m_unreadable->setText(unreadable);
    m_unreadable->setVisible(!unreadable.isEmpty() && !scanning);
    m_message->setText(m_hub->dupDeleteMessage);
    m_message->setVisible(!m_hub->dupDeleteMessage.isEmpty());

    if (m_model->generation() != m_hub->dupListGeneration) {
        // The list started over: open cards stay open while their groups are still there, and
        // the list keeps its place.
        const int scroll = m_view->verticalScrollBar()->value();
        // The scroll position is read before this call, since starting the rows over can lose it.
        // It is set again only after the groups are open, because open rows extend the range and a
        // value beyond the range would be cut down.
        m_model->sync(m_hub->dupListGeneration);
        QSet<QString> stillOpen;
        // Row numbers match places in the hub's list once the model is in sync. With no open group
        // the loop ends at once, which saves walking a long list.
        for (int row = 0; row < m_model->rowCount() && !m_open.isEmpty(); ++row) {
            const QString &hash = groups[row].hash;
            if (m_open.contains(hash)) {
                stillOpen.insert(hash);
                m_view->setExpanded(m_model->index(row, 0), true);
            }
        }
        // Hashes whose groups are gone drop out here, so the set does not keep growing from scan
        // to scan.
        m_open = stillOpen;
        m_view->verticalScrollBar()->setValue(scroll);
    } else {
        // In the same generation the model still has to learn of changes to the list, but open
        // rows and scroll position are left alone.
        m_model->sync(m_hub->dupListGeneration);
    }
    // Selections are painted from the hub's records: the rows in sight are all that change.
    m_view->viewport()->update();
    // An empty list says what happened: still searching, stopped, or nothing alike there.
    QString why = m_hub->dupRootError;
    if (why.isEmpty() && done && m_hub->scanStopped(m_hub->dupScanState))
        why = QStringLiteral("Stopped — partial results");
    if (!m_hub->dupRootError.isEmpty())
        m_path->showProblem(m_emptyDone, why); // goes once the field names another folder
    else
        m_emptyDone->setProblem(why);
    // Groups win over every state, so the list shows as soon as the first one is found. Without
    // groups a running scan gives page 3, a finished one page 1, and anything else page 2.
    m_stack->setCurrentIndex(!groups.isEmpty() ? 0 : scanning ? 3 : done ? 1 : 2);
}

// Handles the three sorts of row in turn: a group's header, its row of actions, and a file. The
// first two return, so whatever is left is treated as a file.
void DuplicateFinderScreen::pressRow(const QModelIndex &index, const QPoint &pos) {
    const int group = m_model->groupOf(index);
    if (m_model->isGroup(index)) {
        // The view's current state is read before it is changed, and m_open follows it by hash.
        // Row numbers would not do, since a new list can put the same group elsewhere.
        const bool open = !m_view->isExpanded(index);
        m_view->setExpanded(index, open);
        if (const DuplicateGroup *pressed = m_model->group(group); pressed && open)
            m_open.insert(pressed->hash);
        else if (pressed)
            m_open.remove(pressed->hash);
        return;
    }
    if (m_model->isActions(index)) {
        // The parts are laid out in a rectangle of the row's size that starts at zero, to match
        // pos. A press between the parts does nothing.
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
    // The new tick is the opposite of the one in the hub's record, so screen and hub cannot drift
    // apart. When there is no such file the pointer is null and the press is ignored.
    if (const DuplicateFile *pressed = m_hub->duplicateFileAt(group, file))
        m_hub->setDuplicateSelected(group, file, !pressed->isSelected);
}

void DuplicateFinderScreen::_confirmDelete() {
    // Repeats the conditions shown by the button, so a call made without a selection or during a
    // deletion has no effect.
    if (m_hub->selectedDuplicateCount() == 0 || m_hub->dupDeleting)
        return;
    // Taken once, so the question and the check after it refer to the same plan.
    const DuplicateDeletePlan plan = m_hub->duplicateDeletePlan();
    // The files are checked again because confirmDelete can be replaced by a function that agrees
    // to an empty plan. The callback given to the hub asks about files the bin refused. If the
    // user agrees, the second deletion gets an empty callback, so the question is not asked again.
    if (confirmDelete(this, plan, m_hub->movesToRecycleBin()) && !plan.files.isEmpty())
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
