#include "kit/icon_text_button.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kGlyph = 16;
constexpr int kGap = 8;
constexpr int kPadX = 18;
} // namespace

IconTextButton::IconTextButton(const QString &label, const QString &icon, int pixelSize,
                               std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap)), m_icon(icon) {
    setText(label);
    setFont(AppTheme::font(pixelSize, 600));
    setFixedHeight(Metrics::buttonHeight);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void IconTextButton::setLabel(const QString &label) {
    setText(label);
    updateGeometry();
    update();
}

QSize IconTextButton::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + kGlyph + kGap + 2 * kPadX,
            Metrics::buttonHeight};
}

void IconTextButton::paintContent(QPainter &p, const QColor &color) {
    const QFontMetrics fm(font());
    const int full = fm.horizontalAdvance(text());
    const int room = std::max(0, width() - 16 - kGlyph - kGap);
    const int textW = std::min(full, room);
    const int x = (width() - (kGlyph + kGap + textW)) / 2;
    Glyph::paint(p, QRectF(x, 0, kGlyph, height()), m_icon, kGlyph, color);
    p.setFont(font());
    p.setPen(color);
    // Elide only what does not fit: the rounded advance can be a fraction short of the drawn
    // width, and eliding at exactly that width would cut a label that fits.
    const QString shown = full <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    p.drawText(QRect(x + kGlyph + kGap, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace quenra::ui
