/*
 * Paints a fixed-height label whose look follows its own selected flag, separate from the button's
 * checked state. A click alone does not alter the flag; it changes through setSelected.
 */
#include "kit/check_chip.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kHeight = 32;
constexpr int kPadX = 12;
constexpr int kCheck = 16;
} // namespace

CheckChip::CheckChip(const QString &label, const QColor &accent, QWidget *parent)
    : QAbstractButton(parent), m_accent(accent) {
    setText(label);
    setFont(AppTheme::font(12, 500));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
}

void CheckChip::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The check mark changes the width, so the layout has to measure the chip again.
    updateGeometry();
    update();
}

QSize CheckChip::sizeHint() const {
    // A selected chip is 16 + 4 = 20 pixels wider, the same step paintEvent moves the text by.
    const int check = m_selected ? kCheck + 4 : 0;
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * kPadX + check, kHeight};
}

void CheckChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_selected ? m_accent : Palette::controlOutline, 1));
    p.setBrush(m_selected ? Palette::withOpacity(m_accent, 0.15) : Palette::surface);
    p.drawRoundedRect(box, 8, 8);
    int x = kPadX;
    if (m_selected) {
        Glyph::paint(p, QRectF(x, 0, kCheck, height()), QStringLiteral("check"), kCheck, m_accent);
        x += kCheck + 4;
    }
    p.setFont(font());
    p.setPen(m_selected ? Palette::white : Palette::textSmall);
    // Reaches 2 pixels into the right padding: an unselected chip 92 wide measures 68 for its text
    // and offers it 70.
    p.drawText(QRect(x, 0, width() - x - kPadX + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace quenra::ui
