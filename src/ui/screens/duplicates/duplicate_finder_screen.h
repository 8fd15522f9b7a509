#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QTreeView;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CleanSummary;

class Badge;
class DropdownBox;
class DuplicateGroupModel;
class EmptyState;
class GradientButton;
class ScanControls;
class Label;
class LinearProgress;
class PathField;
class ScreenHeader;

// Finds files of identical content below a folder and deletes the copies the user marks, one
// group of identical files per expandable card.
class DuplicateFinderScreen : public QWidget {
    Q_OBJECT
public:
    explicit DuplicateFinderScreen(AppProvider *hub, QWidget *parent = nullptr);

    PathField *pathField() const { return m_path; }
    DropdownBox *sizeBox() const { return m_size; }
    QTreeView *groupView() const { return m_view; }
    DuplicateGroupModel *model() const { return m_model; }
    int minSizeKb() const { return _minSizeKb; }

    // Asks before deleting count files of bytes; true when confirmed. Replaceable for tests.
    // count and bytes are what will go; keptWhole names the groups left whole because every
    // copy was selected.
    std::function<bool(QWidget *, int count, qint64 bytes, const QStringList &keptWhole)> confirmDelete;
    // Acts as a press at pos inside the row of index.
    void pressRow(const QModelIndex &index, const QPoint &pos);

private:
    void refresh();
    void _confirmDelete();

    AppProvider *m_hub;
    int _minSizeKb = 10;
    ScreenHeader *m_header;
    Badge *m_chip;
    PathField *m_path;
    CleanSummary *m_cleanSummary;
    DropdownBox *m_size;
    ScanControls *m_controls;
    GradientButton *m_delete;
    LinearProgress *m_progress;
    QWidget *m_keepAll;
    Label *m_message;
    QStackedWidget *m_stack;
    EmptyState *m_emptyDone = nullptr;
    QTreeView *m_view;
    DuplicateGroupModel *m_model;
    QSet<QString> m_open; // digests of the groups the user opened
};

} // namespace quenra::ui
