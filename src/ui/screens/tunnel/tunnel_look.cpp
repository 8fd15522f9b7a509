#include "screens/tunnel/tunnel_look.h"

#include "glyph.h"
#include "kit/card.h"
#include "kit/gradient_button.h"
#include "kit/label.h"
#include "kit/spinner.h"

#include <QHBoxLayout>

namespace quenra::ui::tunnel {

QFont monospace(int px) {
    return AppTheme::monospace(px);
}

QString inputStyle() {
    return QStringLiteral("QLineEdit, QComboBox { background: %1; color: white; border: 1px solid %2;"
                          " border-radius: 8px; padding: 8px 10px; }")
        .arg(Palette::background.name(), Palette::controlOutline.name());
}

// One colour serves for the glyph, the text and, thinned to 12 and 35 percent, the fill and
// outline. A null trailing widget is left out.
QWidget *tintedBox(const QString &icon, const QString &text, const QColor &color, QWidget *trailing) {
    auto *box = new Card(Palette::withOpacity(color, 0.12), Palette::withOpacity(color, 0.35), 10);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new GlyphLabel(icon, 20, color));
    auto *label = new Label(text, 13, 500, color);
    label->setObjectName(QStringLiteral("boxText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    if (trailing)
        row->addWidget(trailing);
    return box;
}

QWidget *busyButton(const QString &label, const QString &icon, const QString &name, bool busy,
                    std::function<void()> onTap) {
    auto *button = new GradientButton(busy ? QString() : label, busy ? QString() : icon,
                                      busy ? std::function<void()>() : std::move(onTap));
    button->setObjectName(name);
    if (busy) {
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new Spinner(18, Palette::white, button);
        spinner->setObjectName(name + QStringLiteral("Spinner"));
        inside->addWidget(spinner, 0, Qt::AlignCenter);
        button->setMinimumWidth(120);
    }
    return button;
}

} // namespace quenra::ui::tunnel
