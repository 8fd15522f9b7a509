#include "kit/dropdown_box.h"

#include "theme.h"

namespace quenra::ui {

DropdownBox::DropdownBox(const QList<QPair<int, QString>> &entries, int value, QWidget *parent)
    : QComboBox(parent) {
    for (const auto &[entryValue, label] : entries)
        addItem(label, entryValue);
    setValue(value);
    setFixedHeight(Metrics::buttonHeight);
    setFont(AppTheme::font(13));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 10px; padding: 0 12px; }"
                                 "QComboBox::drop-down { border: none; width: 22px; }"
                                 "QComboBox QAbstractItemView { background: %1; color: %2;"
                                 " selection-background-color: %3; border: 1px solid %3; }")
                      .arg(Palette::surface.name(), Palette::textMedium.name(), Palette::border.name()));
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = itemData(index);
        if (chosen.isValid())
            emit valueChosen(chosen.toInt());
    });
}

int DropdownBox::value() const {
    return currentData().toInt();
}

void DropdownBox::setValue(int value) {
    const int index = findData(value);
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace quenra::ui
