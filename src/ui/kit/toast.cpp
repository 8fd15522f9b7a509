/*
 * Shows a notice as a child of the anchor's top-level window and deletes it by timer. The static
 * show() is the way to create one: it retires older notices, places the new one and starts its
 * timer, while an event filter on the window keeps it in place on resize.
 */
#include "kit/toast.h"

#include "theme.h"

#include <QEvent>
#include <QTimer>

namespace quenra::ui {

Toast::Toast(const QString &text, const QColor &fill, QWidget *host) : QLabel(text, host) {
    setObjectName(QStringLiteral("toast"));
    setFont(AppTheme::font(13, 600));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; padding: 10px 18px; }")
            .arg(fill.name(QColor::HexArgb)));
    host->installEventFilter(this);
}

Toast *Toast::show(QWidget *anchor, const QString &text, const QColor &fill, int durationMs) {
    QWidget *host = anchor->window();
    // deleteLater waits for the event loop, so an old notice may exist for a moment; raise() below
    // puts the new one on top.
    for (Toast *old : host->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *toast = new Toast(text, fill, host);
    toast->place();
    // Qualified because the static show() hides the inherited one.
    toast->QLabel::show();
    toast->raise();
    // The toast is the timer's context, so a notice replaced earlier takes its pending call with
    // it.
    QTimer::singleShot(durationMs, toast, &QObject::deleteLater);
    return toast;
}

void Toast::place() {
    // The size must be settled first, since the position is computed from it.
    adjustSize();
    const QWidget *host = parentWidget();
    move((host->width() - width()) / 2, host->height() - height() - 24);
}

bool Toast::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Only observes; the window still handles its own resize.
    return false;
}

} // namespace quenra::ui
