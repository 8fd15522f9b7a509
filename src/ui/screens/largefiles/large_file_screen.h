#pragma once

#include <QHash>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QListView;
class QScrollArea;
class QStackedWidget;

namespace quenra {
class AppProvider;
struct LargeFileItem;
} // namespace quenra

namespace quenra::ui {

class CheckChip;
class DropdownBox;
class EmptyState;
class GradientButton;
class Label;
class ScanControls;
class TableSourceNote;
class LargeFileModel;
class LinearProgress;
class PathField;
class ScreenHeader;

// Finds the biggest files below a folder: folder and minimum size, scan and stop, extension
// filter chips, and the files largest first; a row opens its folder, its button deletes the
// file after a confirmation.
class LargeFileScreen : public QWidget {
    Q_OBJECT
public:
    explicit LargeFileScreen(AppProvider *hub, QWidget *parent = nullptr);

    static const QStringList &chipExtensions();
    // The files the filter lets through, in the hub's order.
    QList<LargeFileItem> shownItems() const;

    PathField *pathField() const { return m_path; }
    DropdownBox *sizeBox() const { return m_size; }
    QListView *listView() const { return m_list; }
    LargeFileModel *model() const { return m_model; }
    QString selectedExt() const { return _selectedExt; }
    int minSizeMb() const { return _minSizeMb; }

    // Asks before deleting; returns whether the user confirmed. Replaceable for tests.
    std::function<bool(QWidget *, const LargeFileItem &)> confirmDelete;

private:
    void refresh();
    void syncChips();
    void onRowClicked(const QModelIndex &index, const QPoint &pos);

    AppProvider *m_hub;
    int _minSizeMb = 50;
    QString _selectedExt = QStringLiteral("All");
    ScreenHeader *m_header;
    PathField *m_path;
    DropdownBox *m_size;
    ScanControls *m_controls;
    TableSourceNote *m_source = nullptr;
    LinearProgress *m_progress;
    QScrollArea *m_chipScroll;
    QWidget *m_chips;
    QHBoxLayout *m_chipRow;
    QHash<QString, CheckChip *> m_chipFor; // by extension, "All" first
    QWidget *m_headings;
    QStackedWidget *m_stack;
    QListView *m_list;
    LargeFileModel *m_model;
    EmptyState *m_emptyDone;
    Label *m_unreadable;
    EmptyState *m_emptyIdle;
};

} // namespace quenra::ui
