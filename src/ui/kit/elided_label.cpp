#include "kit/elided_label.h"

#include "fs/path_text.h"
#include "theme.h"

#include <QPainter>
#include <QTextLayout>

namespace quenra::ui {

namespace {

// A line's height: the font's, and room below for underscores, which some fonts draw under
// their own descent (paths are full of them).
int lineHeight(const QFontMetrics &fm) {
    return fm.height() + 2;
}

} // namespace

ElidedLabel::ElidedLabel(const QString &text, int pixelSize, int weight, const QColor &color, int maxLines,
                         QWidget *parent)
    : QWidget(parent), m_text(fs::printable(text, maxLines > 1)), m_color(color), m_maxLines(std::max(1, maxLines)) {
    setFont(AppTheme::font(pixelSize, weight));
    if (m_maxLines == 1) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(sizeHint().height());
    } else {
        // As high as the lines the text takes at the width given, up to the most it may take.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    setToolTip(QString());
}

void ElidedLabel::setText(const QString &raw) {
    // A name can neither break the line nor draw a control character as something else.
    const QString text = fs::printable(raw, m_maxLines > 1);
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    updateToolTip();
    update();
}

void ElidedLabel::setColor(const QColor &color) {
    m_color = color;
    update();
}

// Whether the text is cut does not depend on where the ellipsis goes, so the tooltip stays as it
// is. The mode counts for one-line labels only; the last of several lines is cut at its right end.
void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    update();
}

void ElidedLabel::setHint(const QString &hint) {
    m_hint = hint;
    updateToolTip();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QStringList ElidedLabel::visibleLines() const {
    return layoutLines(nullptr);
}

bool ElidedLabel::isElided() const {
    bool elided = false;
    layoutLines(&elided);
    return elided;
}

void ElidedLabel::updateToolTip() {
    const QString full = isElided() ? m_text : QString();
    // With either part empty, plain joining gives the other one alone, or no tooltip when both are
    // empty; the line break is for when both are there.
    setToolTip(full.isEmpty() || m_hint.isEmpty() ? full + m_hint : full + u'\n' + m_hint);
}

void ElidedLabel::resizeEvent(QResizeEvent *) {
    updateToolTip();
}

bool ElidedLabel::hasHeightForWidth() const {
    return m_maxLines > 1;
}

int ElidedLabel::heightForWidth(int width) const {
    // An empty layout still counts as one line. Three lines in a font 16 pixels high give 3 * (16
    // + 2) = 54.
    return lineHeight(QFontMetrics(font())) * int(std::max<qsizetype>(1, layoutLines(width, nullptr).size()));
}

QStringList ElidedLabel::layoutLines(bool *elided) const {
    return layoutLines(width(), elided);
}

QStringList ElidedLabel::layoutLines(int availableWidth, bool *elided) const {
    const QFontMetrics fm(font());
    const int width = std::max(1, availableWidth);
    QStringList lines;
    bool cut = false;
    if (m_maxLines == 1) {
        const QString flat = QString(m_text).replace(u'\n', u' ');
        cut = fm.horizontalAdvance(flat) > width;
        lines << (cut ? fm.elidedText(flat, m_elideMode, width) : flat);
        if (elided)
            *elided = cut;
        return lines;
    }
    // Line breaks in the text start new lines (QTextLayout honours only the line separator).
    const QString text = QString(m_text).replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    // A word longer than the line (a name joined by underscores) breaks where it must.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last line allowed takes all the text from its start on, not just the part the layout
        // fitted there, so that its overflow can be measured and elided. With m_maxLines at 3 this
        // happens once two lines are stored; a shorter text leaves the loop at the invalid line
        // and is not cut.
        if (lines.size() == m_maxLines - 1) {
            const QString rest = text.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
            cut = fm.horizontalAdvance(rest) > width;
            lines << (cut ? fm.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        // A line's range can include the separator or the space it broke at, which would shift
        // centred or right-aligned text.
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    if (elided)
        *elided = cut;
    return lines;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text), lineHeight(fm)};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(shownColor());
    const QFontMetrics fm(font());
    const QStringList lines = visibleLines();
    int y = 0;
    if (lines.size() == 1 && (m_alignment & Qt::AlignVCenter))
        y = (height() - lineHeight(fm)) / 2;
    // A right-to-left text (Arabic, Hebrew) starts at the right: a leading alignment follows it.
    Qt::Alignment across = m_alignment & Qt::AlignHorizontal_Mask;
    int direction = 0;
    if (m_text.isRightToLeft()) {
        direction = Qt::TextForceRightToLeft;
        if (!(across & Qt::AlignAbsolute) && (across & Qt::AlignLeft))
            across = Qt::AlignAbsolute | Qt::AlignRight;
    }
    for (const QString &line : lines) {
        p.drawText(QRect(0, y, width(), lineHeight(fm)), int(across | Qt::AlignTop) | direction, line);
        y += lineHeight(fm);
    }
}

QColor ElidedLabel::shownColor() const {
    return Palette::legible(m_color);
}

} // namespace quenra::ui
