#include "kit/focus_keeper.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace quenra::ui {

namespace {

const char *const kKey = "focusKey";
const char *const kDestructive = "focusDestructive";
const char *const kHome = "focusHome";

// Hidden on purpose (taken away, or on a page not shown) somewhere between w and scope. A widget
// just made is hidden too until its layout shows it, but not on purpose.
bool dropped(const QWidget *w, const QWidget *scope) {
    for (; w && w != scope; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    return false;
}

bool canTakeFocus(const QWidget *w, const QWidget *scope) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy() && !dropped(w, scope) &&
           !w->property(kDestructive).toBool();
}

// A control made by this redraw is shown by its layout on the next turn.
void focusSoon(QWidget *target) {
    if (target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
    else
        QTimer::singleShot(0, target, [target] { target->setFocus(Qt::OtherFocusReason); });
}

QList<QWidget *> controlsOf(QWidget *item, const QWidget *scope) {
    QList<QWidget *> out;
    if (canTakeFocus(item, scope))
        out << item;
    for (QWidget *w : item->findChildren<QWidget *>())
        if (canTakeFocus(w, scope))
            out << w;
    return out;
}

} // namespace

void FocusKeeper::setKey(QWidget *item, const QString &key) {
    item->setProperty(kKey, key);
}

void FocusKeeper::markDestructive(QWidget *control) {
    control->setProperty(kDestructive, true);
}

void FocusKeeper::setHome(QWidget *scope, const QList<QWidget *> &homes) {
    QVariantList list;
    for (QWidget *home : homes)
        list << QVariant::fromValue(QPointer<QObject>(home));
    scope->setProperty(kHome, list);
}

FocusKeeper::FocusKeeper(QWidget *scope) : m_scope(scope) {
    QWidget *focused = QApplication::focusWidget();
    if (!scope || !focused || !scope->isAncestorOf(focused))
        return;
    QWidget *item = focused;
    while (item != scope && !item->property(kKey).isValid())
        item = item->parentWidget();
    if (item == scope) {
        m_plain = focused; // a control that redraws keep, unless it gives way to another
        return;
    }
    m_focused = focused;
    m_item = item;
    m_key = item->property(kKey).toString();
    m_control = focused->objectName();

    QList<QWidget *> items;
    for (QWidget *w : scope->findChildren<QWidget *>())
        if (w->property(kKey).isValid() && !dropped(w, scope))
            items << w;
    const auto at = [scope](const QWidget *w) { return w->mapTo(scope, QPoint(0, 0)); };
    std::stable_sort(items.begin(), items.end(), [&at](const QWidget *a, const QWidget *b) {
        const QPoint pa = at(a), pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (const QWidget *w : std::as_const(items)) {
        if (w == item)
            m_at = m_keys.size();
        m_keys << w->property(kKey).toString();
    }
}

QWidget *FocusKeeper::itemWithKey(const QString &key) const {
    for (QWidget *w : m_scope->findChildren<QWidget *>())
        if (w->property(kKey).toString() == key && !dropped(w, m_scope))
            return w;
    return nullptr;
}

FocusKeeper::~FocusKeeper() {
    if (!m_scope)
        return;
    if (m_plain) {
        if (!dropped(m_plain, m_scope) && m_plain->isEnabled())
            return;
        goHome();
        return;
    }
    if (m_key.isEmpty())
        return;
    // Left alone when the control is still shown in an item that still shows the same thing; a
    // reused row may show another item now.
    if (m_focused && !dropped(m_focused, m_scope) && m_item && m_item->property(kKey).toString() == m_key)
        return;
    // The item itself, else the ones after it, else the ones before it.
    QStringList tries{m_key};
    tries << m_keys.mid(m_at + 1);
    for (qsizetype i = m_at - 1; i >= 0; --i)
        tries << m_keys.at(i);
    for (const QString &key : std::as_const(tries)) {
        QWidget *item = itemWithKey(key);
        if (!item)
            continue;
        const QList<QWidget *> controls = controlsOf(item, m_scope);
        if (controls.isEmpty())
            continue;
        const auto same = std::find_if(controls.cbegin(), controls.cend(), [this](const QWidget *w) {
            return !m_control.isEmpty() && w->objectName() == m_control;
        });
        QWidget *target = same != controls.cend() ? *same : controls.first();
        focusSoon(target);
        return;
    }
    // No item has a control left to take it.
    goHome();
}

void FocusKeeper::goHome() {
    QWidget *target = nullptr;
    for (const QVariant &home : m_scope->property(kHome).toList()) {
        auto *w = qobject_cast<QWidget *>(home.value<QPointer<QObject>>().data());
        if (w && canTakeFocus(w, m_scope)) {
            target = w;
            break;
        }
    }
    QWidget *now = QApplication::focusWidget();
    if (!target && now && m_scope->isAncestorOf(now) && !now->property(kDestructive).toBool())
        return;
    if (!target) {
        const QList<QWidget *> controls = controlsOf(m_scope, m_scope);
        target = controls.isEmpty() ? nullptr : controls.first();
    }
    if (!target)
        return;
    focusSoon(target);
}

} // namespace quenra::ui
