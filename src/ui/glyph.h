#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace quenra::ui {

// Material Icons, bundled as a resource and drawn by ligature name ("bolt", "close", ...).
class Glyph {
public:
    static QFont font(int pixelSize);
    static void paint(QPainter &painter, const QRectF &rect, const QString &name, int pixelSize,
                      const QColor &color);
};

// A glyph as a widget.
class GlyphLabel : public QWidget {
    Q_OBJECT
public:
    GlyphLabel(const QString &name, int pixelSize, const QColor &color, QWidget *parent = nullptr);
    void setGlyph(const QString &name);
    void setColor(const QColor &color);
    void setPixelSize(int pixelSize);
    int pixelSize() const { return m_size; }
    QString glyph() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
};

} // namespace quenra::ui
