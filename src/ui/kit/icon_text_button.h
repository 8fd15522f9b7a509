#pragma once

#include <QAbstractButton>

#include <functional>

namespace quenra::ui {

// A 44-pixel button showing a 16-pixel glyph and a label centred together; subclasses paint
// the background and choose the colour. A tap runs the action.
class IconTextButton : public QAbstractButton {
    Q_OBJECT
public:
    IconTextButton(const QString &label, const QString &icon, int pixelSize, std::function<void()> onTap,
                   QWidget *parent);

    void setLabel(const QString &label);
    QString icon() const { return m_icon; }
    void setIcon(const QString &icon) {
        m_icon = icon;
        update();
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &p, const QColor &color);
    std::function<void()> m_onTap;

private:
    QString m_icon;
};

} // namespace quenra::ui
