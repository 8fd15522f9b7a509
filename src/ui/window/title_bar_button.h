#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace quenra::ui {

class GlyphLabel;

// One 44 x 38 button of the custom title bar: transparent with a grey glyph, its hover colour
// and a white glyph while the pointer is over it; the background fades over 150 ms.
class TitleBarButton : public QWidget {
    Q_OBJECT
public:
    TitleBarButton(const QString &icon, int iconSize, const QColor &hoverColor, std::function<void()> onTap,
                   QWidget *parent = nullptr);

    // The tooltip and the name screen readers give the glyph.
    void setLabel(const QString &label);
    void setIcon(const QString &icon, int iconSize);
    QString icon() const;
    bool hovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setHovering(bool hovering);

    GlyphLabel *m_glyph;
    QColor m_hoverColor;
    QColor m_background{Qt::transparent};
    std::function<void()> m_onTap;
    QVariantAnimation m_fade;
    bool m_hovering = false;
};

} // namespace quenra::ui
