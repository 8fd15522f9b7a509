/*
 * Fills the base dialog with a heading, a wrapping message and two actions, and maps those actions
 * to reject and accept. The static helper runs it and reduces the outcome to a yes or no.
 */
#include "kit/confirm_dialog.h"

#include "kit/label.h"
#include "kit/text_button.h"
#include "theme.h"

#include <QVBoxLayout>

namespace quenra::ui {

ConfirmDialog::ConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel,
                             const QColor &confirmColor, QWidget *parent)
    : DarkDialog(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    setHeading(title);
    auto *text = new Label(message, 13, 400, Palette::textSmall, this);
    text->setObjectName(QStringLiteral("confirmMessage"));
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    text->setMaximumWidth(480);
    body()->addWidget(text);
    // Cancel is the default, so that Enter alone never runs what cannot be undone.
    TextButton *cancel =
        addAction(QStringLiteral("Cancel"), Palette::textSmall, QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // addAction already makes the first action the default; naming it here keeps Cancel the
    // default if the order changes.
    setDefaultAction(cancel);
    connect(addAction(confirmLabel, confirmColor, QStringLiteral("confirmButton")), &QAbstractButton::clicked,
            this, &QDialog::accept);
}

bool ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &message,
                        const QString &confirmLabel, const QColor &confirmColor) {
    ConfirmDialog dialog(title, message, confirmLabel, confirmColor, parent);
    // Blocks in its own event loop until the dialog closes. A result other than Accepted, such as
    // after Esc, counts as no.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace quenra::ui
