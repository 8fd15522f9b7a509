#include "kit/icon_text_button.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

#include <cmath>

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
    const int textW = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return {textW + kGlyph + kGap + 2 * kPadX, Metrics::buttonHeight};
}

void IconTextButton::paintContent(QPainter &p, const QColor &color) {
    // Exact widths: a label that fits is never elided by rounding.
    const QFontMetricsF fm(font());
    const qreal full = fm.horizontalAdvance(text());
    const qreal room = std::max<qreal>(0, width() - 16 - kGlyph - kGap);
    const qreal textW = std::min(full, room);
    const qreal x = (width() - (kGlyph + kGap + textW)) / 2;
    Glyph::paint(p, QRectF(x, 0, kGlyph, height()), m_icon, kGlyph, color);
    p.setFont(font());
    p.setPen(color);
    p.drawText(QRectF(x + kGlyph + kGap, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               full <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room));
}

} // namespace quenra::ui
