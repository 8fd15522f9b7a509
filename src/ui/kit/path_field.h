#pragma once

#include "kit/card.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;

namespace quenra::ui {

class EmptyState;
class TextButton;

// A root-folder field: folder glyph, one-line input and "Browse", which opens the folder
// picker under the given title and puts the chosen folder in the field. Cancelling the picker
// leaves the text as it was. A field given no text starts from the folder last scanned or
// chosen in this run, else the profile.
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
    // the field: quotes of a pasted path dropped, the user's folder variables and "~" expanded.
    // Nothing, with a notice that says why, when the text is not a full path. An empty field
    // gives an empty root.
    std::optional<QString> takeRoot();
    // Where a field with no text of its own starts.
    static QString startFolder();
    // Shows why the last root taken could not be scanned in target, for as long as the field
    // still holds that root: once the user changes it, the old error goes.
    void showProblem(EmptyState *target, const QString &problem);
    QLineEdit *lineEdit() const { return m_edit; }
    // Replaces the platform dialog; tests use it to play the user's choice.
    void setFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }
    void browse();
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
    QPointer<EmptyState> m_problemTarget;
    QString m_taken; // the text as it was when the last root was taken
};

} // namespace quenra::ui
