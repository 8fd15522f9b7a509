#include "window/custom_title_bar.h"

#include "glyph.h"
#include "quenra_version.h"
#include "kit/app_icon.h"
#include "theme.h"
#include "window/title_bar_button.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace quenra::ui {

namespace {

const QString kRestoreGlyph = QStringLiteral("filter_none");
const QString kMaximizeGlyph = QStringLiteral("crop_square");

// The application icon with rounded corners, or the magic-wand glyph when it cannot be loaded.
QWidget *makeAppIcon(QWidget *parent) {
    const QPixmap rounded = roundedAppIcon(20, 5, parent->devicePixelRatioF());
    if (rounded.isNull())
        return new GlyphLabel(QStringLiteral("auto_fix_high"), 16, Palette::primary, parent);
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("titleBarIcon"));
    label->setFixedSize(20, 20);
    label->setPixmap(rounded);
    return label;
}

} // namespace

CustomTitleBar::CustomTitleBar(QWidget *window) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(Metrics::titleBarHeight);

    auto *title = new QLabel(QStringLiteral("Quenra v%1.%2").arg(QUENRA_VERSION_MAJOR).arg(QUENRA_VERSION_MINOR), this);
    title->setObjectName(QStringLiteral("titleBarLabel"));
    title->setFont(AppTheme::font(12, 500));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, Palette::textSmall);
    title->setPalette(pal);

    auto *minimize = new TitleBarButton(
        QStringLiteral("remove"), 15, Palette::whiteAlpha(0.08), [this] { m_window->showMinimized(); }, this);
    minimize->setObjectName(QStringLiteral("minimizeButton"));
    minimize->setLabel(QStringLiteral("Minimize"));
    // The glyph follows the window's reported state, not the tap (see eventFilter).
    m_maximize = new TitleBarButton(
        kMaximizeGlyph, 15, Palette::whiteAlpha(0.08), [this] { toggleMaximized(); }, this);
    m_maximize->setObjectName(QStringLiteral("maximizeButton"));
    m_maximize->setLabel(QStringLiteral("Maximize"));
    auto *close = new TitleBarButton(
        QStringLiteral("close"), 15, Palette::closeHover, [this] { m_window->close(); }, this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setLabel(QStringLiteral("Close"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(makeAppIcon(this), 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(minimize);
    layout->addWidget(m_maximize);
    layout->addWidget(close);

    m_window->installEventFilter(this);
    setMaximized(m_window->isMaximized());
}

void CustomTitleBar::setMaximized(bool maximized) {
    m_isMaximized = maximized;
    if (maximized)
        m_maximize->setIcon(kRestoreGlyph, 13);
    else
        m_maximize->setIcon(kMaximizeGlyph, 15);
    m_maximize->setLabel(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

bool CustomTitleBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        const bool maximized = m_window->isMaximized();
        // Minimising raises the same event, so the button is touched only when the maximised flag
        // differs from the last one seen.
        if (maximized != m_isMaximized)
            setMaximized(maximized);
    }
    // The base call returns false, so the window still receives its events.
    return QWidget::eventFilter(watched, event);
}

void CustomTitleBar::toggleMaximized() {
    // m_isMaximized is not flipped here; eventFilter() does that once the window has changed,
    // which keeps the button right for changes made by other means too.
    if (m_isMaximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

// The move starts once the pointer has travelled, not on the press: on Windows the system's
// move loop takes the mouse, and a double click would never arrive.
void CustomTitleBar::mousePressEvent(QMouseEvent *event) {
    // A press of another button stores nothing, so it cannot start a move.
    m_pressedAt =
        event->button() == Qt::LeftButton ? event->globalPosition().toPoint() : std::optional<QPoint>();
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton) || m_window->isFullScreen())
        return;
    // With a start distance of 10, a travel of 6 across and 3 down (9) still counts as a click,
    // while 6 and 4 starts the move.
    if ((event->globalPosition().toPoint() - *m_pressedAt).manhattanLength() <
        QApplication::startDragDistance())
        return;
    // Cleared before the system takes over, since the release may not reach this widget; later
    // move events then find no press and cannot start a second move.
    m_pressedAt.reset();
    // windowHandle() is null until the native window exists.
    if (QWindow *handle = m_window->windowHandle())
        handle->startSystemMove();
}

void CustomTitleBar::mouseReleaseEvent(QMouseEvent *) {
    m_pressedAt.reset();
}

// As a native title bar does on Windows. A maximised frameless window that covers the whole
// screen (no taskbar, as under wine's desktop) is reported full screen as well; it still
// restores.
void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent *event) {
    m_pressedAt.reset();
    if (event->button() == Qt::LeftButton && (!m_window->isFullScreen() || m_window->isMaximized()))
        toggleMaximized();
}

void CustomTitleBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surface);
}

} // namespace quenra::ui
