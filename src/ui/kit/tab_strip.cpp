/*
 * A button group holds which tab is current, and each tab's id in it equals its position in the
 * row. A user's click reaches currentChanged through the group's idClicked signal; setCurrentIndex
 * checks the button itself and emits the same signal by hand. Each change of the checked button
 * also moves keyboard focus to the new current tab's policy. The buttons paint their own glyph,
 * label and underline, and the strip paints the divider.
 */
#include "kit/tab_strip.h"

#include "glyph.h"
#include "theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kGlyph = 16;
constexpr int kGap = 6;
constexpr int kPadX = 16;
constexpr int kHeight = 42;
constexpr int kIndicator = 2;
} // namespace

TabButton::TabButton(const QString &label, const QString &icon, const QColor &iconColor, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_iconColor(iconColor) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::font(13, 600));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TabButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Must match the content width used in paintEvent, or the label would be cut or off centre.
    return {kPadX * 2 + kGlyph + kGap + fm.horizontalAdvance(text()), kHeight};
}

void TabButton::enterEvent(QEnterEvent *) {
    m_hover = true;
    update();
}

void TabButton::leaveEvent(QEvent *) {
    m_hover = false;
    update();
}

void TabButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover && !isChecked())
        p.fillRect(rect(), Palette::whiteAlpha(0.03));
    const QFontMetrics fm(font());
    const int content = kGlyph + kGap + fm.horizontalAdvance(text());
    const int x = (width() - content) / 2;
    // Glyph and label are centred in the area above the underline, so they do not move when a tab
    // becomes current: at height 42 the body is 40 and the glyph starts at 12.
    const int body = height() - kIndicator;
    Glyph::paint(p, QRectF(x, (body - kGlyph) / 2.0, kGlyph, kGlyph), m_icon, kGlyph,
                 isChecked() ? m_iconColor : Palette::withOpacity(m_iconColor, 0.6));
    p.setFont(font());
    p.setPen(isChecked() ? Palette::textMedium : Palette::textSmall);
    p.drawText(QRect(x + kGlyph + kGap, 0, width(), body), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (isChecked())
        p.fillRect(QRect(0, height() - kIndicator, width(), kIndicator), Palette::primary);
}

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), m_group(new QButtonGroup(this)) {
    m_group->setExclusive(true);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // This stretch stays last because addTab inserts before it, which keeps the tabs packed to the
    // left.
    m_row->addStretch(1);
    // idClicked fires for clicks, not for setChecked, and also when the current tab is clicked
    // again, so listeners can receive the index they already have.
    connect(m_group, &QButtonGroup::idClicked, this, &TabStrip::currentChanged);
    // The strip is one Tab stop, the current tab, from either side (arrows move between tabs);
    // otherwise Shift+Tab would come in on the last tab, whichever is current.
    connect(m_group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *current, bool checked) {
        // A switch toggles two buttons; only the one turning on is handled, and it sets the policy
        // of the whole group.
        if (checked)
            for (QAbstractButton *button : m_group->buttons())
                button->setFocusPolicy(button == current ? Qt::StrongFocus : Qt::ClickFocus);
    });
}

TabButton *TabStrip::addTab(const QString &label, const QString &icon, const QColor &iconColor) {
    auto *button = new TabButton(label, icon, iconColor, this);
    // The count before adding serves as both the group id and the layout position, which is what
    // lets tab() look up by index.
    const int index = count();
    button->setFocusPolicy(Qt::ClickFocus);
    m_group->addButton(button, index);
    m_row->insertWidget(index, button);
    // Checked only after joining the group, so that the toggle handler sees it and makes it the
    // Tab stop. No currentChanged is emitted for this first choice.
    if (index == 0)
        button->setChecked(true);
    return button;
}

int TabStrip::currentIndex() const {
    // Gives -1 while the strip has no tabs.
    return m_group->checkedId();
}

void TabStrip::setCurrentIndex(int index) {
    // An index without a tab finds no button and is ignored; choosing the current tab again emits
    // nothing.
    if (TabButton *button = tab(index); button && !button->isChecked()) {
        button->setChecked(true);
        emit currentChanged(index);
    }
}

int TabStrip::count() const {
    return int(m_group->buttons().size());
}

TabButton *TabStrip::tab(int index) const {
    // The cast holds because addTab is the one place that puts buttons into the group, and it adds
    // only TabButton objects.
    return static_cast<TabButton *>(m_group->button(index));
}

void TabStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border);
}

} // namespace quenra::ui
