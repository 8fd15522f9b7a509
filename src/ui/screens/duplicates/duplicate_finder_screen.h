#pragma once

#include "duplicates/duplicate_totals.h"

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

    // Asks before deleting what plan names (to the Recycle Bin when toBin); true when confirmed.
    // A plan that deletes nothing is only explained. Replaceable for tests.
    std::function<bool(QWidget *, const DuplicateDeletePlan &plan, bool toBin)> confirmDelete;
    // The question the confirmation asks, the files listed (the first ten) with their sizes;
    // for a plan that deletes nothing, why.
    static QString confirmationText(const DuplicateDeletePlan &plan, bool toBin);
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
    DropdownBox *m_size;
    ScanControls *m_controls;
    GradientButton *m_delete;
    LinearProgress *m_progress;
    QWidget *m_keepAll;
    Label *m_message;
    Label *m_unreadable;
    QStackedWidget *m_stack;
    EmptyState *m_emptyDone = nullptr;
    QTreeView *m_view;
    DuplicateGroupModel *m_model;
    QSet<QString> m_open; // digests of the groups the user opened
};

} // namespace quenra::ui
