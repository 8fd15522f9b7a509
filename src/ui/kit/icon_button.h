#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quenra::ui {

// A glyph alone as a button, in its colour when enabled and dimmed when not; a round wash
// shows under the pointer. Its tooltip is also its name for screen readers.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString &icon, const QColor &color, int pixelSize = 18, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {m_pixelSize + 14, m_pixelSize + 14}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    QColor m_color;
    int m_pixelSize;
    bool m_hover = false;
};

} // namespace quenra::ui
