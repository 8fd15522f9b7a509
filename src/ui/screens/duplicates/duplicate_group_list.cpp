/*
 * Presents groups of identical files as a two-level tree, with a model that answers the view from
 * a list it only points to and a delegate that paints the rows. An index tells its place by its
 * internal id: 0 for a group header, the group's row plus one for the rows below it. New groups
 * stay hidden until sync moves m_rows forward. The delegate gets from an index back to its group
 * and file through the model, and has to cope with a list that changed in between.
 */
#include "screens/duplicates/duplicate_group_list.h"

#include "fs/format_bytes.h"
#include "fs/size_on_disk.h"
#include "glyph.h"
#include "theme.h"

#include <QDir>
#include <QPainter>

#include <algorithm>

namespace quenra::ui {

namespace {

const QColor kWaste{0xFFE57373};

// Leaves pen, brush and font changed, so the caller has to save and restore the painter. The
// half-pixel inset puts the 1-pixel outline on pixel centres, which keeps straight edges sharp.
void miniButton(QPainter *p, const QRect &rect, const QString &text, const QColor &color) {
    p->setPen(QPen(Palette::withOpacity(color, 0.5), 1));
    p->setBrush(Palette::withOpacity(color, 0.1));
    p->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p->setPen(color);
    p->setFont(AppTheme::font(11, 600));
    p->drawText(rect, Qt::AlignCenter, text);
}

} // namespace

// The list is not owned and must outlive the model. Groups already in it stay unseen until the
// first sync, as m_rows starts at 0.
DuplicateGroupModel::DuplicateGroupModel(const QList<DuplicateGroup> *groups, QObject *parent)
    : QAbstractItemModel(parent), m_groups(groups) {}

// Only top-level rows are announced, so a change to the files of a group already shown needs a new
// generation, or the view keeps an outdated count of its child rows.
void DuplicateGroupModel::sync(quint64 generation) {
    const int size = int(m_groups->size());
    if (generation != m_generation || size < m_rows) {
        beginResetModel();
        m_generation = generation;
        m_rows = size;
        endResetModel();
    } else if (size > m_rows) {
        // The last row is inclusive: going from 3 known groups to 5 inserts rows 3 to 4. m_rows
        // has to change between the begin and end calls, since rowCount reports it.
        beginInsertRows({}, m_rows, size - 1);
        m_rows = size;
        endInsertRows();
    }
}

// Checks both bounds because the list may have shrunk since the last sync. The pointer leads into
// the list itself, so it must not be kept across a change of the list.
const DuplicateGroup *DuplicateGroupModel::group(int row) const {
    return row >= 0 && row < m_rows && row < m_groups->size() ? &m_groups->at(row) : nullptr;
}

bool DuplicateGroupModel::isActions(const QModelIndex &index) const {
    return index.isValid() && index.internalId() != 0 && index.row() == 0;
}

// Internal id 3 means group row 2. An invalid index gives -1, which group() turns into null.
int DuplicateGroupModel::groupOf(const QModelIndex &index) const {
    if (!index.isValid())
        return -1;
    return index.internalId() == 0 ? index.row() : int(index.internalId()) - 1;
}

// Child row 1 is file 0, as row 0 holds the actions. The result isn't checked against the group's
// file count; data, sizeHint and paint do that themselves.
int DuplicateGroupModel::fileOf(const QModelIndex &index) const {
    return index.isValid() && index.internalId() != 0 && index.row() > 0 ? index.row() - 1 : -1;
}

QModelIndex DuplicateGroupModel::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_rows ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    const DuplicateGroup *of = parent.internalId() == 0 ? group(parent.row()) : nullptr;
    // A row equal to the file count is still valid because the action row comes first: 3 files
    // take child rows 1 to 3.
    if (!of || row > of->files.size())
        return {};
    // The added one keeps id 0 free for top-level rows; without it the children of group 0 would
    // look like headers.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

// Has to rebuild the same row, column and id that index() gives the header, or the view would see
// two different items.
QModelIndex DuplicateGroupModel::parent(const QModelIndex &child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int DuplicateGroupModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return m_rows;
    const DuplicateGroup *of = parent.internalId() == 0 ? group(parent.row()) : nullptr;
    return of ? int(of->files.size()) + 1 : 0;
}

QVariant DuplicateGroupModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const DuplicateGroup *of = group(groupOf(index));
    const int f = fileOf(index);
    // Header and action rows have f at -1, which passes this signed comparison; only a file row
    // past the end is refused.
    if (!of || f >= of->files.size())
        return {};
    if (f >= 0)
        return of->files[f].name;
    return isGroup(index) ? of->hash : QVariant();
}

// Places each button from the one before. QRect::right() is the last pixel inside, so in a row
// starting at 0 the first button covers 56 to 225 and the second starts at 235. The widths are
// fixed and don't follow the label text.
DuplicateRowParts DuplicateRowParts::forActions(const QRect &row) {
    DuplicateRowParts parts;
    const int y = row.top() + (row.height() - 26) / 2;
    parts.selectAllExceptFirst = QRect(row.left() + 56, y, 170, 26);
    parts.keepOldest = QRect(parts.selectAllExceptFirst.right() + 10, y, 100, 26);
    parts.keepShortestPath = QRect(parts.keepOldest.right() + 10, y, 140, 26);
    parts.deselectAll = QRect(parts.keepShortestPath.right() + 10, y, 100, 26);
    return parts;
}

QString DuplicateGroupDelegate::shortHash(const QString &hash) {
    return hash.size() > 20 ? hash.left(20) + QStringLiteral("…") : hash;
}

// Takes the later of either separator, so C:\a/b.txt gives C:\a/ here. With neither, both searches
// return -1 and the result is empty.
QString DuplicateGroupDelegate::folderOf(const QString &path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

QString DuplicateGroupDelegate::linksText(const DuplicateFile &file) {
    if (file.links.isEmpty())
        return {};
    QStringList names;
    for (const QString &link : file.links)
        names << QDir::toNativeSeparators(link);
    return QStringLiteral("also linked as ") + names.join(QStringLiteral(", "));
}

// The cast requires an index straight from DuplicateGroupModel, not from a proxy. The heights have
// to fit what paint draws: the links line ends 58 pixels below the row's top, within
// linkedFileHeight's 62.
QSize DuplicateGroupDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = static_cast<const DuplicateGroupModel *>(index.model());
    int h = model->isGroup(index) ? groupHeight : model->isActions(index) ? actionsHeight : fileHeight;
    if (const DuplicateGroup *of = model->group(model->groupOf(index)); of && model->fileOf(index) >= 0 &&
                                                                       model->fileOf(index) < of->files.size() &&
                                                                       !of->files[model->fileOf(index)].links.isEmpty())
        h = linkedFileHeight;
    return {option.rect.width(), h};
}

void DuplicateGroupDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    const auto *model = static_cast<const DuplicateGroupModel *>(index.model());
    const DuplicateGroup *of = model->group(model->groupOf(index));
    // A row of a list that changed since the view last heard of it: the next redraw drops it.
    if (!of || model->fileOf(index) >= of->files.size())
        return;
    const DuplicateGroup &group = *of;
    const QColor accent = Palette::primary;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;

    if (model->isGroup(index)) {
        const QRect card = row.adjusted(0, 6, 0, 0);
        p->setPen(QPen(Palette::border, 1));
        p->setBrush(Palette::surface);
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QRect circle(card.left() + 14, card.top() + (card.height() - 30) / 2, 30, 30);
        p->setPen(Qt::NoPen);
        p->setBrush(Palette::withOpacity(accent, 0.2));
        p->drawEllipse(circle);
        p->setPen(accent);
        p->setFont(AppTheme::font(12, 700));
        p->drawText(circle, Qt::AlignCenter, QString::number(index.row() + 1));

        const int left = circle.right() + 14;
        const int right = card.right() - 16;
        const QRect line1(left, card.top() + 12, right - left, 22);
        const QRect line2(left, card.top() + 36, right - left, 20);
        // Right to left: what keeping one copy frees, then each copy's size, then the name in
        // whatever room is left.
        p->setFont(AppTheme::font(12, 600));
        const QString wasted = QStringLiteral("Wasted: ") + formatBytes(group.wastedBytes());
        const int wastedW = p->fontMetrics().horizontalAdvance(wasted);
        p->setPen(kWaste);
        p->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, wasted);
        p->setFont(AppTheme::font(10, 700));
        const QString size = lengthWithSizeOnDisk(group.sizeBytes, group.allocatedBytes);
        // Measured in the badge's own font, which has to be set again before the badge is drawn;
        // 12 gives 6 pixels of padding on each side.
        const int badgeW = p->fontMetrics().horizontalAdvance(size) + 12;
        p->setFont(AppTheme::font(14, 600));
        // The 26 is the 10-pixel gap between name and badge plus 16 between badge and waste text.
        // On a narrow card the room is held at 0 rather than going negative.
        const int nameRoom = std::max(0, line1.width() - wastedW - badgeW - 26);
        const QString name = p->fontMetrics().elidedText(group.files.first().name, Qt::ElideMiddle, nameRoom);
        p->setPen(Palette::textMedium);
        p->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, name);
        const int nameW = p->fontMetrics().horizontalAdvance(name);
        p->setFont(AppTheme::font(10, 700));
        const QRect badge(left + nameW + 10, line1.top() + 2, badgeW, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(Palette::withOpacity(accent, 0.15));
        p->drawRoundedRect(QRectF(badge), 4, 4);
        p->setPen(Palette::accentLight);
        p->drawText(badge, Qt::AlignCenter, size);

        p->setFont(AppTheme::font(11));
        p->setPen(Palette::textSmall);
        p->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("%1 identical files · MD5: %2").arg(group.files.size()).arg(shortHash(group.hash)));
        if (const int selected = group.selectedCount(); selected > 0) {
            p->setPen(Palette::red);
            p->drawText(line2, Qt::AlignRight | Qt::AlignVCenter,
                        QStringLiteral("%1 selected").arg(selected));
        }
        p->restore();
        return;
    }

    // Body rows sit on a panel under their header.
    const QRect panel = row.adjusted(12, 0, -12, 0);
    p->setPen(Qt::NoPen);
    p->setBrush(Palette::withOpacity(Palette::surface, 0.6));
    p->drawRect(panel);
    if (model->isActions(index)) {
        // Measured from the whole row, not the inset panel; code that tests a press must pass the
        // same rectangle to get the same buttons.
        const DuplicateRowParts parts = DuplicateRowParts::forActions(row);
        miniButton(p, parts.selectAllExceptFirst, QStringLiteral("Select All Except First"), Palette::orange);
        miniButton(p, parts.keepOldest, QStringLiteral("Keep Oldest"), Palette::orange);
        miniButton(p, parts.keepShortestPath, QStringLiteral("Keep Shortest Path"), Palette::orange);
        miniButton(p, parts.deselectAll, QStringLiteral("Deselect All"), Palette::textSmall);
        p->setPen(QPen(Palette::border, 1));
        p->drawLine(panel.left() + 14, row.bottom(), panel.right() - 14, row.bottom());
        p->restore();
        return;
    }

    const DuplicateFile &file = group.files[model->fileOf(index)];
    // Centred in the row, so it moves down in a taller linked row while the text lines keep their
    // offsets from the top.
    const QRect box(panel.left() + 16, row.top() + (row.height() - 22) / 2, 22, 22);
    Glyph::paint(*p, QRectF(box),
                 file.isSelected ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                 20, file.isSelected ? Palette::red : Palette::textSmall);
    const QRect mark(panel.right() - 14 - 22, box.top(), 22, 22);
    Glyph::paint(*p, QRectF(mark),
                 file.isSelected ? QStringLiteral("delete") : QStringLiteral("insert_drive_file"), 18,
                 file.isSelected ? Palette::red : Palette::withOpacity(Palette::textSmall, 0.5));
    const int left = box.right() + 14;
    const int width = std::max(0, mark.left() - 12 - left);
    p->setFont(AppTheme::font(13, 500));
    p->setPen(Palette::textMedium);
    p->drawText(QRect(left, row.top() + 4, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(file.name, Qt::ElideRight, width));
    p->setFont(AppTheme::font(11));
    p->setPen(Palette::textSmall);
    p->drawText(QRect(left, row.top() + 22, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(folderOf(file.path), Qt::ElideMiddle, width));
    // Further names of this very file: deleting one of them frees nothing while another stays.
    if (const QString links = linksText(file); !links.isEmpty())
        p->drawText(QRect(left, row.top() + 40, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(links, Qt::ElideMiddle, width));
    p->restore();
}

} // namespace quenra::ui
