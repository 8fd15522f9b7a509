#pragma once

#include "kit/card.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;

namespace quenra::ui {

class TextButton;

// A root-folder field: folder glyph, one-line input and "Browse", which opens the folder
// picker under the given title and puts the chosen folder in the field. Cancelling the picker
// leaves the text as it was.
class PathField : public Card {
    Q_OBJECT
public:
    // Returns the chosen folder, or an empty text when the user cancelled.
    using FolderPicker = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;

    PathField(const QString &text, const QString &hint, const QString &pickerTitle,
              QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The typed root in the one form every scan starts from ("C:" becomes "C:\"), shown back in
    // the field; nothing, with a notice that says why, when the text is not a full path. An
    // empty field gives an empty root.
    std::optional<QString> takeRoot();
    QLineEdit *lineEdit() const { return m_edit; }
    // Replaces the platform dialog; tests use it to play the user's choice.
    void setFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }
    void browse();
    // A plain path field, for screens that offer no picker.
    void setBrowseVisible(bool visible);
    // Enter in the field presses this button (the screen's scan) when it is shown and enabled.
    void setSubmitButton(QAbstractButton *button) { m_submit = button; }

signals:
    void textChanged(const QString &text);

private:
    QLineEdit *m_edit;
    TextButton *m_browse;
    QString m_pickerTitle;
    FolderPicker m_picker;
    QPointer<QAbstractButton> m_submit;
};

} // namespace quenra::ui
