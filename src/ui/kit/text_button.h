/*
 * Declares a button that keeps its colour and a hover flag; label, font and pressed state live in
 * the base class.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quenra::ui {

// A link-like action drawn as coloured text only ("Browse", "Close").
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString &label, const QColor &color, int pixelSize = 13, int weight = 600,
               QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    // The same as the preferred size, so a layout does not squeeze the button below the width of
    // its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    bool m_hover = false;
};

} // namespace quenra::ui
