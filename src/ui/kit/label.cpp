#include "kit/label.h"

#include "fs/path_text.h"
#include "theme.h"

namespace quenra::ui {

Label::Label(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent)
    : QLabel(fs::printable(text, true), parent) {
    setFont(AppTheme::font(pixelSize, weight));
    setTextFormat(Qt::PlainText);
    setColor(color);
}

void Label::setText(const QString &text) {
    QLabel::setText(fs::printable(text, true));
}

void Label::setParagraph(const QString &text) {
    setText(text);
    const bool rightToLeft = text.isRightToLeft();
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Absolute: Qt mirrors a relative alignment on a right-to-left paragraph, so a plain
    // AlignRight would put Arabic at the left edge.
    setAlignment(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                 (alignment() & Qt::AlignVertical_Mask));
}

void Label::setColor(const QColor &color) {
    m_color = color;
    // Drawn readable on the cards it sits on, however faint the colour asked for; the margin
    // above 4.5:1 covers the light tints some cards have.
    const QColor shown = Palette::legible(color, Palette::surface, 5.0);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, shown);
    pal.setColor(QPalette::Text, shown);
    setPalette(pal);
}

QColor Label::color() const {
    return m_color;
}

QColor Label::shownColor() const {
    return palette().color(QPalette::WindowText);
}

void Label::setLetterSpacing(double pixels) {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    setFont(f);
}

} // namespace quenra::ui
