/*
 * Draws icons as text: the name goes to the painter as an ordinary string, and ligatures in the
 * icon font turn it into one symbol. The widget keeps a name, a size and a colour and passes them
 * to the shared paint routine.
 */
#include "glyph.h"

#include <QFontDatabase>
#include <QPainter>

namespace quenra::ui {

QFont Glyph::font(int pixelSize) {
    // Runs once, on the first call, so the font is registered a single time; if that yields no
    // family, the fallback name stays for the whole run.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void Glyph::paint(QPainter &painter, const QRectF &rect, const QString &name, int pixelSize,
                  const QColor &color) {
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

GlyphLabel::GlyphLabel(const QString &name, int pixelSize, const QColor &color, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(pixelSize), m_color(color) {
    // Presses go through to whatever lies beneath, so a glyph placed over a button does not
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void GlyphLabel::setGlyph(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void GlyphLabel::setColor(const QColor &color) {
    m_color = color;
    update();
}

void GlyphLabel::setPixelSize(int pixelSize) {
    m_size = pixelSize;
    setFixedSize(sizeHint());
    update();
}

QSize GlyphLabel::sizeHint() const { return QSize(m_size, m_size); }

void GlyphLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    Glyph::paint(p, rect(), m_name, m_size, m_color);
}

} // namespace quenra::ui
