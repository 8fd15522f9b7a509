#pragma once

#include <QDialog>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace quenra::ui {

class TextButton;

// The frame of every dialog: a rounded dark surface with a title row, a content column and a
// row of actions at the bottom right. Enter runs the default action, Esc cancels.
class DarkDialog : public QDialog {
    Q_OBJECT
public:
    explicit DarkDialog(QWidget *parent = nullptr);

    // Title with an optional glyph before it; replaces any earlier heading.
    void setHeading(const QString &title, const QString &icon = {}, const QColor &iconColor = {});
    QVBoxLayout *body() const { return m_body; }
    // A text action at the bottom; the caller connects it.
    TextButton *addAction(const QString &label, const QColor &color, const QString &objectName);
    // A press outside the dialog closes it, as a light dialog should.
    void setDismissOnOutsidePress();
    // The action Enter runs when no other button has focus; it takes focus when the dialog
    // opens. Esc always cancels.
    void setDefaultAction(QAbstractButton *action);
    QAbstractButton *defaultAction() const { return m_default; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QHBoxLayout *m_heading;
    QVBoxLayout *m_body;
    QHBoxLayout *m_actions;
    QAbstractButton *m_default = nullptr;
};

} // namespace quenra::ui
