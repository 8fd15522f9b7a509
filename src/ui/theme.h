#pragma once

#include <QColor>
#include <QFont>

class QApplication;

namespace quenra::ui {

// The palette and sizes every screen draws with; nothing else holds colour literals.
namespace Palette {
inline const QColor background{0xFF0F0F1A};
inline const QColor surface{0xFF1A1A2E};
inline const QColor backgroundAlt{0xFF121212};
inline const QColor primary{0xFF7C4DFF};
inline const QColor secondary{0xFFFF6D3F};
inline const QColor error{0xFFCF6679};
inline const QColor textMedium{0xFFF0F0FF};
inline const QColor textSmall{0xFF8888AA};
inline const QColor closeHover{0xFFD32F2F};
inline const QColor white{0xFFFFFFFF};
inline const QColor green{0xFF4CAF50};
inline const QColor orange{0xFFFF9800};
inline const QColor red{0xFFF44336};
inline const QColor blue{0xFF2196F3};
inline const QColor border{0xFF2A2A45};
inline const QColor accentLight{0xFFB39DFF};
inline const QColor positive{0xFF00D4AA};
inline const QColor reclaimable{0xFFFFB300};
inline const QColor junk{0xFFFF5252};
inline const QColor completed{0xFF4CAF50};
inline const QColor premium{0xFFFFD700};
inline const QColor lightBlue{0xFF29B6F6};
inline const QColor softRed{0xFFEF5350};
// White at the given opacity (0..1), for hover washes.
inline QColor whiteAlpha(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}
// A colour at the given opacity (0..1), for tints behind glyphs, badges and borders.
inline QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}
// Outlines of controls the user acts on (check boxes, chips, fields, choosers): at least 3:1
// against the page and the cards, where the card border would be lost.
inline const QColor controlOutline{0xFF6E6E94};
// Text on light fills (teal, amber, cyan, orange), where white would be unreadable.
inline const QColor darkText{0xFF0F0F1A};
// The keyboard focus ring, and the thin line just inside it that keeps it apart from a fill of its
// own colour or near it (a filled button in the accent).
inline const QColor focusRing = primary;
inline const QColor focusRingGap = darkText;

// WCAG 2.1 contrast ratio of two colours (1 to 21); a see-through foreground is first laid over
// the background, as it is drawn.
double contrastRatio(const QColor &foreground, const QColor &background);
// The readable text colour on a filled control: white where it reaches 4.5:1, else dark text.
QColor textOn(const QColor &fill);
// colour itself where it reaches ratio against background, else the colour lightened toward white
// just enough: tinted texts keep their hue and become readable.
QColor legible(const QColor &colour, const QColor &background = surface, double ratio = 4.5);
} // namespace Palette

namespace Metrics {
inline constexpr int titleBarHeight = 38;
inline constexpr int titleBarButtonWidth = 44;
inline constexpr int windowWidth = 1280;
inline constexpr int windowHeight = 720;
inline constexpr int windowMinWidth = 960;
inline constexpr int windowMinHeight = 640;
// A work area smaller than the minimum (a small screen at a large scale) lowers the minimum to
// fit, down to this; every screen's layout holds there too.
inline constexpr int windowSmallestMinWidth = 800;
inline constexpr int windowSmallestMinHeight = 540;
inline constexpr int sidebarWidth = 72;
inline constexpr int pagePadding = 24;
inline constexpr int buttonHeight = 44;
inline constexpr int focusRingWidth = 2;
} // namespace Metrics

class AppTheme {
public:
    // Dark palette, "Segoe UI" (or the platform's sans serif where it is missing), base styles.
    static void apply(QApplication &app);
    static QFont font(int pixelSize, int weight = 400);
    // Commands, ids and addresses: Consolas, or the first fixed-pitch face this system has.
    static QFont monospace(int pixelSize);
    // Registers the bundled icon and glyph font; apply() calls it.
    static void initResources();
};

} // namespace quenra::ui
