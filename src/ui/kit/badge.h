#pragma once

#include <QColor>
#include <QWidget>

#include "theme.h"

namespace quenra::ui {

// A short text in a pill: a type, a safety rating, a state.
class Badge : public QWidget {
    Q_OBJECT
public:
    Badge(const QString &text, const QColor &textColor, const QColor &fill, int pixelSize = 9,
          int weight = 700, QWidget *parent = nullptr);
    // The common look: text in colour on the same colour at low opacity.
    static Badge *tinted(const QString &text, const QColor &color, int pixelSize = 9, int weight = 700,
                         double opacity = 0.15, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColors(const QColor &textColor, const QColor &fill);
    QColor textColor() const { return m_textColor; }
    // The colour drawn: the text colour, lightened where it would not be readable on the pill.
    QColor shownTextColor() const { return Palette::legible(m_textColor, m_fill); }
    void setLetterSpacing(double pixels);
    // A glyph before the text, in the text's colour; empty for none.
    void setIcon(const QString &glyph);
    QString icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QString m_icon;
    QColor m_textColor;
    QColor m_fill;
};

} // namespace quenra::ui
