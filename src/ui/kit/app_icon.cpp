/*
 * Scales the bundled image into a square pixmap and clips it to rounded corners.
 */
#include "kit/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace quenra::ui {

QPixmap roundedAppIcon(int size, qreal radius, qreal devicePixelRatio) {
    const QPixmap source(QStringLiteral(":/images/icon.png"));
    if (source.isNull())
        return {};
    // Allocated in device pixels but painted in logical ones: size 32 at ratio 2 gives 64 by 64
    // pixels, addressed as 32 by 32.
    QPixmap rounded(QSize(size, size) * devicePixelRatio);
    rounded.setDevicePixelRatio(devicePixelRatio);
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    p.setClipPath(clip);
    p.drawPixmap(QRect(0, 0, size, size), source);
    return rounded;
}

} // namespace quenra::ui
