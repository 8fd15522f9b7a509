/*
 * Draws its own box, check mark and label, while the checked state and the input handling stay
 * with the Qt base class.
 */
#include "kit/check_box.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kGap = 8;
} // namespace

CheckBox::CheckBox(const QString &label, QWidget *parent) : QCheckBox(label, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::font(13));
    setProperty("focusRingRadius", 6);
}

QColor CheckBox::outlineColor() const {
    // Disabled outranks checked for the outline; the fill in paintEvent still follows the checked
    // state alone.
    if (!isEnabled())
        return Palette::border;
    return isChecked() ? Palette::primary : Palette::controlOutline;
}

QSize CheckBox::sizeHint() const {
    const int textW = text().isEmpty() ? 0 : kGap + QFontMetrics(font()).horizontalAdvance(text());
    return {boxSize + 4 + textW, std::max(boxSize + 4, QFontMetrics(font()).height() + 4)};
}

void CheckBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, (height() - boxSize) / 2.0, boxSize, boxSize);
    p.setPen(QPen(outlineColor(), 2));
    p.setBrush(isChecked() ? Palette::primary : Qt::transparent);
    // The pen is 2 wide, so its centre runs 1 inside and the stroke stays within the 18-pixel box.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    if (isChecked())
        Glyph::paint(p, box, QStringLiteral("check"), 16, Palette::textOn(Palette::primary));
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(isEnabled() ? Palette::textMedium : Palette::textSmall);
        // The box ends at 2 + 18 = 20, so the label starts at 28 and gets the remaining width;
        // longer text ends in an ellipsis.
        const QRect textRect(int(box.right()) + kGap, 0, width() - int(box.right()) - kGap, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}

} // namespace quenra::ui
