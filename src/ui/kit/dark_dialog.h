#pragma once

#include <QDialog>

class QHBoxLayout;
class QVBoxLayout;

namespace quenra::ui {

class TextButton;

// The frame of every dialog: a rounded dark surface with a title row, a content column and a
// row of actions at the bottom right.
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

private:
    QHBoxLayout *m_heading;
    QVBoxLayout *m_body;
    QHBoxLayout *m_actions;
};

} // namespace quenra::ui
