/*
 * Paints the rows of the history tree so that a day row and the records under it look like one
 * card. sizeHint() fixes the row heights, and paint() sends each row to paintDay() or
 * paintRecord(), then adds the focus ring. The joined look comes from neighbouring rows sharing
 * one fill and rounding only the card's outer corners. Texts and sizes come from HistoryDayModel,
 * while the tree view is asked whether a day is open.
 */
#include "screens/history/history_day_delegate.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "kit/dates.h"
#include "kit/plural.h"
#include "screens/history/history_day_model.h"
#include "theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

namespace quenra::ui {

namespace {

// Left unpainted at the top of each day row, this separates the cards: of a 68 pixel row, 60 are
// card.
constexpr int kGap = 8;
constexpr int kRadius = 10;
constexpr int kPad = 14;

// The clock is read at each paint, so a repaint after midnight moves the mark to the new day.
bool isToday(const QDateTime &date) {
    return date.date() == QDate::currentDate();
}

// A rounded rectangle with only the chosen corners rounded.
QPainterPath cardPath(const QRectF &r, bool roundTop, bool roundBottom) {
    QPainterPath path;
    // A radius of 0 shrinks the corner's curve to a single point, which leaves a square corner
    // without a separate path.
    const qreal t = roundTop ? kRadius : 0;
    const qreal b = roundBottom ? kRadius : 0;
    path.moveTo(r.left() + t, r.top());
    path.lineTo(r.right() - t, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + t);
    path.lineTo(r.right(), r.bottom() - b);
    path.quadTo(r.right(), r.bottom(), r.right() - b, r.bottom());
    path.lineTo(r.left() + b, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - b);
    path.lineTo(r.left(), r.top() + t);
    path.quadTo(r.left(), r.top(), r.left() + t, r.top());
    return path;
}

// Draws text on a rounded background, centred on centerY, and returns the rectangle so that the
// caller can place the next item beside it. A font 12 pixels high at centerY 50 gives a pill from
// 42 to 58. The painter's font, pen and brush are left changed.
QRectF pill(QPainter *p, qreal x, qreal centerY, const QString &text, const QFont &font, const QColor &fg,
            const QColor &bg) {
    const QFontMetrics fm(font);
    const QRectF r(x, centerY - (fm.height() + 4) / 2.0, fm.horizontalAdvance(text) + 10, fm.height() + 4);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(r, 4, 4);
    p->setFont(font);
    p->setPen(fg);
    p->drawText(r, Qt::AlignCenter, text);
    return r;
}

} // namespace

QColor HistoryDayDelegate::captionColor() {
    // The target of 4.6 keeps a small margin over the promised 4.5:1.
    return Palette::legible(Palette::whiteAlpha(0.3), Palette::surface, 4.6);
}

QColor HistoryDayDelegate::badgeColor() {
    // On its own faint pill, a little lighter than the card: a margin above 4.5:1.
    return Palette::legible(Palette::whiteAlpha(0.4), Palette::surface, 5.0);
}

// The view is also the QObject parent, so it deletes the delegate and m_view stays valid for the
// delegate's life.
HistoryDayDelegate::HistoryDayDelegate(QTreeView *view) : QStyledItemDelegate(view), m_view(view) {}

QSize HistoryDayDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    const auto *model = static_cast<const HistoryDayModel *>(index.model());
    if (model->isDay(index))
        return {200, dayHeight};
    // The last record is taller, 30 + 8 = 38 pixels, which gives the card a bottom edge below its
    // final line. With five records, that is row 4.
    const bool last = index.row() == model->rowCount(index.parent()) - 1;
    return {200, recordHeight + (last ? lastRecordExtra : 0)};
}

void HistoryDayDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    // The cast is unchecked, so the view must use a HistoryDayModel directly; a proxy model in
    // between would break it.
    const auto *model = static_cast<const HistoryDayModel *>(index.model());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (model->isDay(index))
        paintDay(painter, option.rect, index);
    else
        paintRecord(painter, option.rect, index);
    // The list has focus (only the keyboard gives it) and this is its current row.
    if (option.state & QStyle::State_HasFocus) {
        // A pen is centred on its outline, so the ring is moved in by half its width to stay
        // inside the row. On a day row it also skips the gap: with a 2 pixel ring it starts 9
        // pixels down.
        const qreal w = Metrics::focusRingWidth;
        const QRectF row =
            QRectF(option.rect).adjusted(w / 2, (model->isDay(index) ? kGap : 0) + w / 2, -w / 2, -w / 2);
        painter->setPen(QPen(Palette::focusRing, w));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row, 8, 8);
    }
    painter->restore();
}

void HistoryDayDelegate::paintDay(QPainter *p, const QRect &rect, const QModelIndex &index) const {
    const auto *model = static_cast<const HistoryDayModel *>(index.model());
    const DaySummary &day = model->day(index);
    // An open day without records still counts as closed, otherwise its square bottom corners
    // would have nothing to join.
    const bool expanded = m_view->isExpanded(index) && model->rowCount(index) > 0;
    const QRectF card = QRectF(rect).adjusted(0, kGap, 0, 0);
    p->setPen(Qt::NoPen);
    p->setBrush(Palette::surface);
    p->drawPath(cardPath(card, true, !expanded));

    const bool today = isToday(day.date);
    const QColor tone = today ? Palette::positive : Palette::primary;
    const QRectF tile(card.left() + kPad, card.center().y() - 18, 36, 36);
    p->setBrush(Palette::withOpacity(tone, today ? 0.15 : 0.10));
    p->drawRoundedRect(tile, 8, 8);
    Glyph::paint(*p, tile, today ? QStringLiteral("today") : QStringLiteral("calendar_month"), 18, tone);

    // Trailing: the expand arrow, and before it the day's total.
    const QRectF arrow(card.right() - kPad - 24, card.center().y() - 12, 24, 24);
    Glyph::paint(*p, arrow, expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 22,
                 Palette::whiteAlpha(0.54));
    // The total is measured before the date is drawn, because the date gets only the width left
    // over.
    const QFont bytesFont = AppTheme::font(13, 700);
    const QString bytes = formatBytes(day.totalFreed);
    const qreal bytesW = QFontMetrics(bytesFont).horizontalAdvance(bytes);
    const qreal textLeft = tile.right() + 14;
    const qreal titleY = card.top() + 10;
    const QRectF bytesRect(arrow.left() - 12 - bytesW, titleY, bytesW, 20);
    p->setFont(bytesFont);
    p->setPen(Palette::positive);
    p->drawText(bytesRect, Qt::AlignRight | Qt::AlignVCenter, bytes);

    const QFont dateFont = AppTheme::font(13, 600);
    const QFontMetrics dfm(dateFont);
    // On a card from 0 to 500, the arrow starts at 462 and the text at 64. A total 60 wide starts
    // at 390, leaving 390 - 12 - 64 = 314 for the date, or 258 when 56 are kept for the TODAY
    // pill.
    const qreal titleRoom = bytesRect.left() - 12 - textLeft - (today ? 56 : 0);
    const QString date =
        dfm.elidedText(formatDay(day.date), Qt::ElideRight, int(std::max<qreal>(0, titleRoom)));
    p->setFont(dateFont);
    p->setPen(Palette::white);
    p->drawText(QRectF(textLeft, titleY, titleRoom, 20), Qt::AlignLeft | Qt::AlignVCenter, date);
    // Placed after the width of the shortened date, so it follows the text actually drawn.
    if (today)
        pill(p, textLeft + dfm.horizontalAdvance(date) + 8, titleY + 10, QStringLiteral("TODAY"),
             AppTheme::font(9, 700), Palette::positive, Palette::withOpacity(Palette::positive, 0.15));

    const QFont captionFont = AppTheme::font(11);
    // The caption sits below the total, so it may run on up to the arrow.
    const qreal captionW = arrow.left() - textLeft;
    QString caption = countOf(day.count, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" cleaned");
    if (day.totalInBin > 0)
        caption += QStringLiteral(" · ") + formatBytes(day.totalInBin) + QStringLiteral(" in the Recycle Bin");
    p->setFont(captionFont);
    p->setPen(captionColor());
    p->drawText(QRectF(textLeft, titleY + 22, captionW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(captionFont).elidedText(caption, Qt::ElideRight, int(captionW)));
}

void HistoryDayDelegate::paintRecord(QPainter *p, const QRect &rect, const QModelIndex &index) const {
    const auto *model = static_cast<const HistoryDayModel *>(index.model());
    const CleanRecord &record = model->record(index);
    const bool last = index.row() == model->rowCount(index.parent()) - 1;
    p->setPen(Qt::NoPen);
    p->setBrush(Palette::surface);
    // The top is always square to continue the row above; the last record closes the card with
    // round corners.
    p->drawPath(cardPath(QRectF(rect), false, last));

    // The indent of 14 + 50 = 64 lines records up with the day's title. The height is recordHeight
    // and not the row's, so the last record's extra space falls below its text instead of shifting
    // it.
    const QRectF line(rect.left() + kPad + 50, rect.top(), rect.width() - 2 * kPad - 50, recordHeight);
    const qreal cy = line.center().y();
    const QFont timeFont = AppTheme::font(10);
    const QString time = formatTime(record.date);
    p->setFont(timeFont);
    p->setPen(captionColor());
    const qreal timeW = QFontMetrics(timeFont).horizontalAdvance(time);
    p->drawText(QRectF(line.left(), line.top(), timeW, line.height()), Qt::AlignVCenter, time);

    const QRectF badge = pill(p, line.left() + timeW + 10, cy, recordTypeName(record.type), AppTheme::font(9),
                              badgeColor(), Palette::whiteAlpha(0.05));

    // A move to the Recycle Bin shows what the bin holds, never "0 B" freed.
    const bool held = record.heldInBin() > 0 && record.freedBytes() == 0;
    const QFont bytesFont = AppTheme::font(11, 600);
    // With 0 freed and 5 MB held, the text names the bin; as soon as anything was freed, only the
    // freed size is shown.
    const QString bytes = held ? formatBytes(record.heldInBin()) + QStringLiteral(" in the Recycle Bin")
                               : formatBytes(record.freedBytes());
    const qreal bytesW = QFontMetrics(bytesFont).horizontalAdvance(bytes);
    p->setFont(bytesFont);
    p->setPen(held ? captionColor() : Palette::legible(Palette::withOpacity(Palette::positive, 0.8)));
    p->drawText(QRectF(line.right() - bytesW - 38, line.top(), bytesW, line.height()), Qt::AlignVCenter,
                bytes);

    const QFont nameFont = AppTheme::font(11);
    const qreal nameLeft = badge.right() + 10;
    // The name gets what remains between pill and size. When they leave no room, the width stops
    // at 0 instead of going negative.
    const qreal nameW = std::max<qreal>(0, line.right() - bytesW - 38 - 12 - nameLeft);
    p->setFont(nameFont);
    p->setPen(Palette::legible(Palette::whiteAlpha(0.6)));
    p->drawText(QRectF(nameLeft, line.top(), nameW, line.height()), Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(record.itemName, Qt::ElideRight, int(nameW)));
}

} // namespace quenra::ui
