/*
 * Holds the main window together: a title bar above one exchangeable content widget, with sizing,
 * placing and edge resizing done here because the window has no native frame. prepareAndShow fits
 * the window to the screen's work area, and SnapFrame answers the native frame messages that
 * nativeEvent passes on. Mouse events reach the resize code through a filter on the whole
 * application, which asks edgesAt whether the pointer is on the border.
 */
#include "window/dalmora_cleaner_app.h"

#include "theme.h"
#include "window/custom_title_bar.h"
#include "window/snap_frame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace quenra::ui {

namespace {
constexpr int kResizeBorder = 5;
}

DalmoraCleanerApp::DalmoraCleanerApp(AppProvider *hub, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_hub(hub),
      m_titleBar(new CustomTitleBar(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quenra"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    setMinimumSize(Metrics::windowMinWidth, Metrics::windowMinHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Palette::background);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    setContent(new QWidget(this));
    // Child widgets cover the border and get the mouse events there, so the filter sits on the
    // application, where it sees them before the children do.
    qApp->installEventFilter(this);
}

// Takes ownership of content, which must not be null or the widget already shown, as the old one
// is deleted. deleteLater lets the old page ask for its own replacement from one of its handlers.
void DalmoraCleanerApp::setContent(QWidget *content) {
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (m_content) {
        layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    content->setParent(this);
    layout->addWidget(content, 1);
}

void DalmoraCleanerApp::prepareAndShow() {
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The minimum goes first because setGeometry respects it: on a work area 900 wide, the
        // constructor's 960 would still win.
        setMinimumSize(minimumSizeFor(area));
        setGeometry(initialGeometry(area));
    } else
        resize(Metrics::windowWidth, Metrics::windowHeight);
    // Before show, so that the window has its snapping styles when it first appears.
    SnapFrame::enable(this);
    show();
    // Moved to a screen with a smaller work area, the minimum follows; the window does not grow.
    if (QWindow *handle = windowHandle(); handle && !m_followsScreen) {
        // Later calls of prepareAndShow must not connect a second time.
        m_followsScreen = true;
        connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
            if (screen)
                setMinimumSize(minimumSizeFor(screen->availableGeometry()));
        });
    }
    raise();
    activateWindow();
}

bool DalmoraCleanerApp::nativeEvent(const QByteArray &eventType, void *message, qintptr *result) {
    return SnapFrame::handle(eventType, message, result) || QWidget::nativeEvent(eventType, message, result);
}

// An area of 1920 x 1040 gives 960 x 640, one of 900 x 600 gives 900 x 600, and one of 640 x 480
// gives 800 x 540, larger than the area.
QSize DalmoraCleanerApp::minimumSizeFor(const QRect &area) {
    return {std::clamp(area.width(), Metrics::windowSmallestMinWidth, Metrics::windowMinWidth),
            std::clamp(area.height(), Metrics::windowSmallestMinHeight, Metrics::windowMinHeight)};
}

QRect DalmoraCleanerApp::initialGeometry(const QRect &area) {
    // At 150 % on a 1080p screen the whole screen is 1280 x 720: the window would reach under the
    // taskbar.
    const QSize least = minimumSizeFor(area);
    const QSize size(std::max(least.width(), std::min(Metrics::windowWidth, area.width())),
                     std::max(least.height(), std::min(Metrics::windowHeight, area.height())));
    // On a 640 x 480 area the size is 800 x 540; centring puts the left edge about 80 pixels
    // outside, and the move below brings it back, so the excess hangs off the right and bottom.
    QRect geometry(QPoint(), size);
    geometry.moveCenter(area.center());
    // Too big for the area even at its smallest: keep the title bar (the only way to move it) in.
    geometry.moveTopLeft(
        QPoint(std::max(geometry.left(), area.left()), std::max(geometry.top(), area.top())));
    return geometry;
}

// pos is in window coordinates. A corner returns two edges; a maximised or full-screen window
// returns none, so it cannot be resized.
Qt::Edges DalmoraCleanerApp::edgesAt(const QPoint &pos) const {
    Qt::Edges edges;
    if (isMaximized() || isFullScreen())
        return edges;
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool DalmoraCleanerApp::eventFilter(QObject *watched, QEvent *event) {
    // The frameless window has no native border: resize from a thin band along its edges.
    const QEvent::Type type = event->type();
    // The filter sees every object's events: the type tests come first because they make both
    // casts valid, and the window test leaves dialogs and other windows alone.
    if ((type == QEvent::MouseMove || type == QEvent::MouseButtonPress) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
        const Qt::Edges edges = edgesAt(pos);
        if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
            Qt::CursorShape shape = Qt::ArrowCursor;
            // Corners are tested before single edges, since a corner would match those tests too.
            if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                shape = Qt::SizeFDiagCursor;
            else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
                shape = Qt::SizeBDiagCursor;
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                shape = Qt::SizeHorCursor;
            else if (edges & (Qt::TopEdge | Qt::BottomEdge))
                shape = Qt::SizeVerCursor;
            if (edges)
                setCursor(shape);
            else
                unsetCursor();
        } else if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges &&
                   windowHandle()) {
            windowHandle()->startSystemResize(edges);
            // Swallows the press, so the widget under the border does not also act on it, such as
            // the title bar starting a drag.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DalmoraCleanerApp::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Palette::background);
}

} // namespace quenra::ui
