#include "theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

// Resources of a static library must be registered by hand.
static void initQuenraResources() {
    Q_INIT_RESOURCE(quenra);
}

namespace quenra::ui {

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

void AppTheme::apply(QApplication &app) {
    initResources();
    app.setStyle(QStringLiteral("Fusion"));
    QPalette p;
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
