#include "theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

// Resources of a static library must be registered by hand.
static void initQuenraResources() { Q_INIT_RESOURCE(quenra); }

namespace quenra::ui {

void AppTheme::initResources() { initQuenraResources(); }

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
        "QToolTip { color: #ffffff; background-color: #1A1A2E; border: 1px solid #2A2A44; padding: 4px; }"));
}

} // namespace quenra::ui
