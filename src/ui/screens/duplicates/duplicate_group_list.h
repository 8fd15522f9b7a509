#pragma once

#include "duplicates/duplicate_group.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

namespace quenra::ui {

// The duplicate groups as a tree: one top-level row per group, and below it a row of the two
// selection actions followed by one row per file. Reads the hub's list in place, never a copy:
// rows follow the list when sync is called, a range of rows per batch of groups added.
class DuplicateGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit DuplicateGroupModel(const QList<DuplicateGroup> *groups, QObject *parent = nullptr);

    // Catches up with the list: rows for the groups added at its end since the last call, or
    // every row anew when generation moved on (the list changed other than by growing).
    void sync(quint64 generation);
    quint64 generation() const { return m_generation; }
    // The group of a top-level row; null when the list no longer has it.
    const DuplicateGroup *group(int row) const;

    bool isGroup(const QModelIndex &index) const { return index.isValid() && index.internalId() == 0; }
    bool isActions(const QModelIndex &index) const;
    int groupOf(const QModelIndex &index) const;
    int fileOf(const QModelIndex &index) const; // -1 unless a file row

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const QList<DuplicateGroup> *m_groups;
    int m_rows = 0; // the groups the view has been told of
    quint64 m_generation = 0;
};

// The places of the parts of a row that react to a press.
struct DuplicateRowParts {
    QRect selectAllExceptFirst, keepOldest, keepShortestPath, deselectAll;
    static DuplicateRowParts forActions(const QRect &row);
};

// Paints a group's header (number, file count, size, waste, digest, selection), its action row
// and its file rows (check box, name, folder, a mark for the files to delete).
class DuplicateGroupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int groupHeight = 72;
    static constexpr int actionsHeight = 40;
    static constexpr int fileHeight = 44;
    static constexpr int linkedFileHeight = 62; // a third line names the file's other names
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The digest as the header shows it: at most 20 characters, then "…".
    static QString shortHash(const QString &hash);
    // The folder holding a file, with its trailing separator.
    static QString folderOf(const QString &path);
    // "also linked as a, b" for a file with other names (hard links); empty for none.
    static QString linksText(const DuplicateFile &file);
};

} // namespace quenra::ui
