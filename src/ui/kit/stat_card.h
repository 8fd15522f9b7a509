#pragma once

#include <QColor>
#include <QWidget>

namespace quenra::ui {

// A figure with its title pill, glyph and one line of explanation. Below 110 pixels of height
// it switches to smaller sizes so that all four texts still fit.
class StatCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactBelow = 110;

    StatCard(const QString &title, const QString &value, const QString &icon, const QColor &color,
             const QString &subtitle, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setSubtitle(const QString &subtitle);
    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QString subtitle() const { return m_subtitle; }
    bool isCompact() const { return height() < compactBelow; }

    // Where each text lands at the current size, and the pixel size the value is drawn at; the
    // texts as drawn (elided where they are cut).
    struct Layout {
        QRectF glyphBox, titlePill, value, subtitle;
        int glyphPx, titlePx, valuePx, subtitlePx;
        QString titleText, subtitleText;
    };
    Layout layoutFor(const QSize &size) const;

    QSize sizeHint() const override { return {260, 140}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title, m_value, m_icon, m_subtitle;
    QColor m_color;
};

} // namespace quenra::ui
