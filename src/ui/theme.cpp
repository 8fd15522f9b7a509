/*
 * Gives the application its dark look and keeps text readable on it. contrastRatio blends
 * see-through colours as they will be drawn and compares their luminance; legible and textOn
 * choose colours by its answer. apply registers resources and font substitutes, which font and
 * monospace rely on where their first family is missing, then sets style, palette, default font
 * and style sheet.
 */
#include "theme.h"

#include "kit/keyboard_focus.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <cmath>

// Resources of a static library must be registered by hand.
static void initQuenraResources() {
    // Stays outside the namespace: the macro declares a function that Qt's resource compiler
    // defines at global scope, and inside quenra::ui it would not link.
    Q_INIT_RESOURCE(quenra);
}

namespace quenra::ui {

namespace {

// Undoes the sRGB curve of each channel, then adds the channels by weight: black gives 0, white 1.
// Alpha is ignored, so callers blend a see-through colour with over first.
double relativeLuminance(const QColor &c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The result is opaque and the alpha of below is not looked at, so below must be opaque already.
// White at half opacity over black gives 0.5 in each channel.
QColor over(const QColor &top, const QColor &below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

} // namespace

double Palette::contrastRatio(const QColor &foreground, const QColor &background) {
    const QColor bg = background.alpha() == 255 ? background : over(background, Palette::background);
    const double a = relativeLuminance(over(foreground, bg));
    const double b = relativeLuminance(bg);
    // Larger over smaller makes the order of the colours irrelevant, and 0.05 keeps black from
    // dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor Palette::legible(const QColor &colour, const QColor &background, double ratio) {
    if (contrastRatio(colour, background) >= ratio)
        return colour;
    const QColor bg = background.alpha() == 255 ? background : over(background, Palette::background);
    const QColor base = over(colour, bg);
    QColor c = base;
    // Each step blends from base, not from the last c, so the steps are even: a channel of 0.4 is
    // 0.55 at step 10. Step 40 is white, returned when no earlier step reaches ratio, even if
    // white falls short too.
    for (int step = 1; step <= 40 && contrastRatio(c, bg) < ratio; ++step) {
        const double t = step / 40.0;
        c = QColor::fromRgbF(float(base.redF() + (1 - base.redF()) * t),
                             float(base.greenF() + (1 - base.greenF()) * t),
                             float(base.blueF() + (1 - base.blueF()) * t));
    }
    return c;
}

QColor Palette::textOn(const QColor &fill) {
    // The second test matters only for a narrow band of mid-tone fills: where white gives between
    // about 4.36 and 4.5, dark text gives less still, so white stays.
    return contrastRatio(white, fill) >= 4.5 || contrastRatio(white, fill) >= contrastRatio(darkText, fill)
               ? white
               : darkText;
}

void AppTheme::initResources() {
    initQuenraResources();
}

QFont AppTheme::font(int pixelSize, int weight) {
    QFont f(QStringLiteral("Segoe UI"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont AppTheme::monospace(int pixelSize) {
    QFont f(QStringLiteral("Consolas"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(pixelSize);
    return f;
}

void AppTheme::apply(QApplication &app) {
    initResources();
    // Where Segoe UI is missing (wine, Linux) Windows' font matching takes the first family it
    // knows, a maths face under wine, in which a line edit draws no text: name plain sans faces.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Liberation Sans")});
    // The same for Consolas: Windows' matching ignores the fixed-pitch hint, and wine, which has
    // no Consolas, drew commands in a serif face.
    QFont::insertSubstitutions(QStringLiteral("Consolas"),
                               {QStringLiteral("Cascadia Mono"), QStringLiteral("Lucida Console"),
                                QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                QStringLiteral("Noto Sans Mono"), QStringLiteral("Courier New")});
    KeyboardFocus::install();
    app.setStyle(QStringLiteral("Fusion"));
    QPalette p;
    // Without a colour group, setColor fills the active, inactive and disabled groups alike, so
    // this palette does not grey out disabled text.
    p.setColor(QPalette::Window, Palette::background);
    p.setColor(QPalette::WindowText, Palette::textMedium);
    p.setColor(QPalette::Base, Palette::surface);
    p.setColor(QPalette::AlternateBase, Palette::backgroundAlt);
    p.setColor(QPalette::Text, Palette::textMedium);
    p.setColor(QPalette::Button, Palette::surface);
    p.setColor(QPalette::ButtonText, Palette::white);
    p.setColor(QPalette::Highlight, Palette::primary);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::ToolTipBase, Palette::surface);
    p.setColor(QPalette::ToolTipText, Palette::white);
    p.setColor(QPalette::PlaceholderText, Palette::textSmall);
    p.setColor(QPalette::Link, Palette::primary);
    p.setColor(QPalette::BrightText, Palette::error);
    app.setPalette(p);
    app.setFont(font(14));
    // These colours are plain text to Qt: a change to surface, border or textSmall in Palette has
    // to be repeated here.
    app.setStyleSheet(QStringLiteral(
        "QToolTip { color: #ffffff; background-color: #1A1A2E; border: 1px solid #2A2A44; padding: 4px; }"
        // Thin dark scroll bars instead of the style's light ones.
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }"
        "QScrollBar::handle { background: #2A2A45; border-radius: 2px; min-height: 24px; min-width: 24px; }"
        "QScrollBar::handle:hover { background: #8888AA; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
}

} // namespace quenra::ui
