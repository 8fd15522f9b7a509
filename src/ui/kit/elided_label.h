#pragma once

#include <QColor>
#include <QWidget>

namespace quenra::ui {

// Text cut with an ellipsis where it does not fit, on at most maxLines lines. It never asks
// for more width than it is given, so long names cannot push a row wider than its card.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, int pixelSize, int weight, const QColor &color, int maxLines = 1,
                QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment);
    // The lines as drawn at the current width, the last one elided when cut.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace quenra::ui
