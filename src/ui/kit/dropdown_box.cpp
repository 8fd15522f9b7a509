/*
 * A combo box whose entries each carry an integer: the label is shown, the integer is kept as item
 * data. Picks by the user go out through valueChosen; setValue does not trigger it, because Qt
 * sends activated only for user interaction.
 */
#include "kit/dropdown_box.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

DropdownBox::DropdownBox(const QList<QPair<int, QString>> &entries, int value, QWidget *parent)
    : QComboBox(parent) {
    for (const auto &[entryValue, label] : entries)
        addItem(label, entryValue);
    setValue(value);
    setFixedHeight(Metrics::buttonHeight);
    setFont(AppTheme::font(13));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 10px; padding: 0 30px 0 12px; }"
                       "QComboBox::drop-down { border: none; width: 28px; }"
                       "QComboBox::down-arrow { image: none; }"
                       "QComboBox QAbstractItemView { background: %1; color: %2;"
                       " selection-background-color: %3; border: 1px solid %3; }")
            .arg(Palette::surface.name(), Palette::textMedium.name(), Palette::controlOutline.name()));
    setProperty("focusRingRadius", 10);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = itemData(index);
        if (chosen.isValid())
            emit valueChosen(chosen.toInt());
    });
}

void DropdownBox::paintEvent(QPaintEvent *event) {
    QComboBox::paintEvent(event);
    // The arrow that tells a chooser from a text field.
    QPainter p(this);
    // Starts 30 pixels from the right edge, the same as the right padding in the style sheet, so
    // the label stays clear of the arrow.
    Glyph::paint(p, QRectF(width() - 30, 0, 24, height()), QStringLiteral("expand_more"), 20,
                 Palette::textSmall);
}

int DropdownBox::value() const {
    // Gives 0 when nothing is selected, which looks the same as an entry whose value is 0.
    return currentData().toInt();
}

void DropdownBox::setValue(int value) {
    const int index = findData(value);
    // An unknown value leaves the selection as it was.
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace quenra::ui
