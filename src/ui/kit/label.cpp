#include "kit/label.h"

#include "theme.h"

namespace quenra::ui {

Label::Label(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent)
    : QLabel(text, parent) {
    setFont(AppTheme::font(pixelSize, weight));
    setTextFormat(Qt::PlainText);
    setColor(color);
}

void Label::setColor(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

QColor Label::color() const {
    return palette().color(QPalette::WindowText);
}

void Label::setLetterSpacing(double pixels) {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    setFont(f);
}

} // namespace quenra::ui
