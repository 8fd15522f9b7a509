#include "kit/dark_dialog.h"

#include "glyph.h"
#include "kit/card.h"
#include "kit/label.h"
#include "kit/text_button.h"
#include "theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace quenra::ui {

DarkDialog::DarkDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // The visible frame; the window around it stays transparent so its corners can be round.
    auto *frame = new Card(Palette::surface, Palette::border, 16, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(16);
    m_heading = new QHBoxLayout;
    m_heading->setSpacing(10);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    column->addLayout(m_heading);
    column->addLayout(m_body, 1);
    column->addLayout(m_actions);
}

void DarkDialog::setHeading(const QString &title, const QString &icon, const QColor &iconColor) {
    setWindowTitle(title);
    // A later heading replaces the earlier one (a confirmation adds its glyph this way).
    while (QLayoutItem *item = m_heading->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!icon.isEmpty())
        m_heading->addWidget(new GlyphLabel(icon, 24, iconColor, this), 0, Qt::AlignVCenter);
    auto *label = new Label(title, 18, 600, Palette::textMedium, this);
    label->setObjectName(QStringLiteral("dialogTitle"));
    m_heading->addWidget(label, 1, Qt::AlignVCenter);
}

TextButton *DarkDialog::addAction(const QString &label, const QColor &color, const QString &objectName) {
    auto *button = new TextButton(label, color, 13, 600, this);
    button->setObjectName(objectName);
    m_actions->addWidget(button);
    if (!m_default)
        m_default = button;
    return button;
}

void DarkDialog::setDefaultAction(QAbstractButton *action) {
    m_default = action;
}

void DarkDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (m_default)
        m_default->setFocus(Qt::OtherFocusReason);
}

void DarkDialog::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        if (QAbstractButton *target = focused ? focused : m_default) {
            target->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void DarkDialog::setDismissOnOutsidePress() {
    // A popup window is closed by the window system's press outside it, which a modal
    // dialog never sees because the windows behind it are blocked.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

} // namespace quenra::ui
