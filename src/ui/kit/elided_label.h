#pragma once

#include <QColor>
#include <QWidget>

namespace quenra::ui {

// Text cut with an ellipsis where it does not fit, on at most maxLines lines. It never asks
// for more width than it is given, so long names cannot push a row wider than its card. When it
// cuts the text, the full text shows as its tooltip.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, int pixelSize, int weight, const QColor &color, int maxLines = 1,
                QWidget *parent = nullptr);

    // The text as shown: control characters escaped (fs::printable), line breaks kept where
    // it may take more than one line.
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    // The colour drawn: the one asked for, lightened where it would be unreadable.
    QColor shownColor() const;
    void setAlignment(Qt::Alignment alignment);
    // Paths are cut in the middle, so that both the drive and the file name stay readable.
    void setElideMode(Qt::TextElideMode mode);
    // A tooltip of its own ("Click to copy path"), shown below the full text when that is cut.
    void setHint(const QString &hint);
    // The lines as drawn at the current width, the last one elided when cut.
    QStringList visibleLines() const;
    // Whether the text is cut at the current width; a cut text is its own tooltip.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QStringList layoutLines(bool *elided) const;
    QStringList layoutLines(int width, bool *elided) const;
    void updateToolTip();

    QString m_text;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QString m_hint;
};

} // namespace quenra::ui
