#include "kit/keyboard_focus.h"

#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace quenra::ui {

namespace {

KeyboardFocus *g_instance = nullptr;

// Drawn over its host, inside the host's own rectangle, so no clipping parent can hide it.
class FocusRingOverlay : public QWidget {
public:
    explicit FocusRingOverlay(QWidget *host) : QWidget(host) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = Metrics::focusRingWidth;
        const QVariant radius = parentWidget()->property("focusRingRadius");
        const qreal r = radius.isValid() ? radius.toReal() : 8;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::focusRingGap, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(w + 0.5, w + 0.5, -w - 0.5, -w - 0.5), std::max(0.0, r - w),
                          std::max(0.0, r - w));
        p.setPen(QPen(Palette::focusRing, w));
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
    }
};

QWidget *ringHost(QWidget *focused) {
    QWidget *host = focused;
    while (host && host->property("focusRingOnParent").toBool() && host->parentWidget())
        host = host->parentWidget();
    return host;
}

// Scrolls every area that holds the ring's host until the host shows whole, the innermost
// first, so that focus moved by Tab, by arrows or by a redraw is never out of sight.
void bringIntoView(QWidget *focused) {
    QWidget *shown = ringHost(focused);
    for (QWidget *p = shown->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (area && area->widget() && area->widget()->isAncestorOf(shown))
            area->ensureWidgetVisible(shown, Metrics::pagePadding / 2, Metrics::pagePadding / 2);
    }
}

bool takesTab(const QWidget *w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy();
}

// The controls under parent in the order a reader meets them: its visible children are taken
// in lines (children whose heights overlap share a line), left to right within a line, each
// child with everything inside it before the next. Going by the widget tree keeps the parts of
// a card, a sidebar or a column together, whatever their order of making.
void appendInReadingOrder(QWidget *parent, QList<QWidget *> &out) {
    struct Placed {
        QWidget *widget;
        QRect rect;
    };
    QList<Placed> children;
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && child->isVisible())
            children.push_back({child, child->geometry()});
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const Placed &a, const Placed &b) { return a.rect.top() < b.rect.top(); });
    for (qsizetype start = 0; start < children.size();) {
        qsizetype end = start + 1;
        int bottom = children[start].rect.bottom();
        while (end < children.size() && children[end].rect.top() <= bottom) {
            bottom = std::max(bottom, children[end].rect.bottom());
            ++end;
        }
        std::stable_sort(children.begin() + start, children.begin() + end,
                         [](const Placed &a, const Placed &b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype i = start; i < end; ++i) {
            if (takesTab(children[i].widget))
                out << children[i].widget;
            appendInReadingOrder(children[i].widget, out);
        }
        start = end;
    }
}

// Makes Tab follow what is on screen now: cards made, moved or wrapped after the window was
// built would otherwise come in the order they were made.
void chainInReadingOrder(QWidget *window) {
    QList<QWidget *> order;
    appendInReadingOrder(window, order);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent) {}

KeyboardFocus *KeyboardFocus::install() {
    if (!g_instance) {
        g_instance = new KeyboardFocus(qApp);
        qApp->installEventFilter(g_instance);
    }
    return g_instance;
}

QWidget *KeyboardFocus::ring() {
    return g_instance && g_instance->m_ring && g_instance->m_ring->isVisible() ? g_instance->m_ring.data()
                                                                               : nullptr;
}

void KeyboardFocus::place(QWidget *focused, bool byKeyboard) {
    if (m_host)
        m_host->removeEventFilter(this);
    delete m_ring;
    m_host = nullptr;
    if (!focused || !byKeyboard || focused->property("focusRingOnItems").toBool())
        return;
    m_host = ringHost(focused);
    m_host->installEventFilter(this);
    m_ring = new FocusRingOverlay(m_host);
    m_ring->setGeometry(m_host->rect());
    m_ring->raise();
    m_ring->show();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType() && watched == QApplication::focusWidget()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason)
                m_keyboard = true;
            else if (reason == Qt::MouseFocusReason)
                m_keyboard = false;
            place(static_cast<QWidget *>(watched), m_keyboard);
            // Focus that only comes back (the window activated again, a popup closed) leaves the
            // view where the user scrolled it: a click on an inactive window must land on what
            // was under the pointer.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                bringIntoView(static_cast<QWidget *>(watched));
        }
        break;
    case QEvent::Polish:
        // A scroll area of cards does nothing by itself with focus: Tab goes straight to the
        // controls inside it, and keys they leave (Page Up, Page Down) still reach it as their parent.
        // Lists of items are item views, not scroll areas of widgets, and keep their stop.
        if (auto *area = qobject_cast<QScrollArea *>(watched))
            area->setFocusPolicy(Qt::NoFocus);
        break;
    case QEvent::MouseButtonPress:
        // As on Windows, focus cues stay hidden until the keyboard is used again.
        if (m_keyboard) {
            m_keyboard = false;
            place(nullptr, false);
        }
        break;
    case QEvent::FocusOut:
        if (watched->isWidgetType() && m_host && ringHost(static_cast<QWidget *>(watched)) == m_host &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            place(nullptr, false);
        break;
    case QEvent::Resize:
        if (watched == m_host && m_ring)
            m_ring->setGeometry(m_host->rect());
        break;
    case QEvent::ChildAdded:
        // A child laid out later must not cover the ring.
        if (watched == m_host && m_ring)
            m_ring->raise();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & Qt::ControlModifier) && watched == QApplication::focusWidget())
            chainInReadingOrder(static_cast<QWidget *>(watched)->window());
        // Enter acts on a focused button as Space does (push buttons handle it themselves).
        if (!m_keyboard && watched == QApplication::focusWidget() && key->key() != Qt::Key_Escape) {
            m_keyboard = true;
            place(QApplication::focusWidget(), true);
        }
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && !qobject_cast<QPushButton *>(button) && button->hasFocus() && button->isEnabled() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            button->animateClick();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quenra::ui
