/*
 * Builds a window of two parts, a fixed-width sidebar and a content area holding one screen at a
 * time. A click on a destination button runs select(), which updates the highlights and the index
 * and has showScreen() replace the content with what makeScreen() returns. Settings and Info open
 * modal dialogs and leave the selection alone. Values that must survive a switch, such as the path
 * texts, are members here and are linked to a new screen's fields by the keep methods.
 */
#include "screens/home_screen.h"

#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/app_icon.h"
#include "kit/clear_scroll_area.h"
#include "kit/path_field.h"
#include "kit/sidebar_btn.h"
#include "screens/about_dialog.h"
#include "screens/destination.h"
#include "screens/screen_factory.h"
#include "screens/settings_dialog.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// The sidebar's surface with its one-pixel right border.
class SidebarPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paint order matters: the surface covers the whole widget, then the last pixel column is
    // painted over in the border colour.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface);
        p.fillRect(QRect(width() - 1, 0, 1, height()), Palette::border);
    }
};

// Prefers the real application icon. If roundedAppIcon() gives a null pixmap, a tile with the same
// size and corner radius is painted instead, so the layout is the same either way.
QWidget *makeSidebarIcon(QWidget *parent) {
    constexpr int kSize = 44;
    QPixmap tile = roundedAppIcon(kSize, 12, parent->devicePixelRatioF());
    if (tile.isNull()) {
        const qreal dpr = parent->devicePixelRatioF();
        tile = QPixmap(QSize(kSize, kSize) * dpr);
        // With the ratio set, a 44-unit square fills the whole pixmap; at a ratio of 2 that is 88
        // by 88 device pixels.
        tile.setDevicePixelRatio(dpr);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::primary);
        p.drawRoundedRect(QRectF(0, 0, kSize, kSize), 12, 12);
        Glyph::paint(p, QRectF(0, 0, kSize, kSize), QStringLiteral("auto_fix_high"), 22, Palette::white);
    }
    // The fallback's painter has gone out of scope by now, so painting on the pixmap has ended
    // before the label takes it.
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("sidebarIcon"));
    label->setFixedSize(kSize, kSize);
    label->setPixmap(tile);
    return label;
}

} // namespace

HomeScreen::HomeScreen(AppProvider *hub, QWidget *parent)
    : QWidget(parent), m_hub(hub), m_projectPath(AppProvider::defaultScanPath()),
      m_storagePath(AppProvider::defaultScanPath()) {
    setObjectName(QStringLiteral("homeScreen"));
    // The value climbs from 0.6 to 1.0 in the first 2000 ms and falls back in the next 2000; a
    // loop count of -1 repeats this until the animation is destroyed with the screen.
    m_pulse.setStartValue(0.6);
    m_pulse.setKeyValueAt(0.5, 1.0);
    m_pulse.setEndValue(0.6);
    m_pulse.setDuration(4000);
    m_pulse.setLoopCount(-1);
    m_pulse.start();

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentArea"));
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sidebar keeps its fixed width, while the stretch of 1 gives the content area the
    // remaining width.
    row->addWidget(buildSidebar());
    row->addWidget(content, 1);
    showScreen();
}

// Creates the sidebar and records its destination buttons in m_buttons. It must run before
// select(), which indexes that vector for each destination.
QWidget *HomeScreen::buildSidebar() {
    auto *sidebar = new SidebarPanel(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(Metrics::sidebarWidth);

    auto *buttons = new QWidget;
    buttons->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(buttons);
    list->setContentsMargins(0, 0, 1, 0);
    list->setSpacing(6);
    for (int i = 0; i < destinationCount; ++i) {
        const DestinationInfo &info = destinationInfo(Destination(i));
        auto *button = new SidebarBtn(info.glyph, info.label, info.accent, buttons);
        button->setObjectName(QStringLiteral("sidebarButton%1").arg(i));
        button->setSelected(i == m_selectedIndex);
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        connect(button, &QAbstractButton::clicked, this, [this, i] { select(i); });
        list->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.push_back(button);
    }
    // Takes up spare height, so the buttons stay together at the top.
    list->addStretch(1);

    // The column scrolls when the window is too low for all fourteen buttons.
    QScrollArea *scroll = makeClearScrollArea(buttons, sidebar);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No bar is drawn, but the area can still be scrolled with the wheel.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto *settings =
        new SidebarBtn(QStringLiteral("settings"), QStringLiteral("Settings"), std::nullopt, sidebar);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, &HomeScreen::showSettings);

    auto *info =
        new SidebarBtn(QStringLiteral("info_outline"), QStringLiteral("Info"), std::nullopt, sidebar);
    info->setObjectName(QStringLiteral("infoButton"));
    connect(info, &QAbstractButton::clicked, this, &HomeScreen::showInfo);

    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 14, 1, 14); // keep clear of the right border
    column->setSpacing(14);
    column->addWidget(makeSidebarIcon(sidebar), 0, Qt::AlignHCenter);
    column->addWidget(scroll, 1);
    column->addWidget(settings, 0, Qt::AlignHCenter);
    // Pulls Info closer to Settings: 14 of spacing less 8 leaves 6, the gap used between the
    // destination buttons.
    column->addSpacing(-8);
    column->addWidget(info, 0, Qt::AlignHCenter);
    return sidebar;
}

void HomeScreen::select(int index) {
    // Choosing the destination already shown keeps its screen as it is.
    if (index < 0 || index >= destinationCount || (index == m_selectedIndex && m_screen))
        return;
    for (int i = 0; i < destinationCount; ++i)
        m_buttons[std::size_t(i)]->setSelected(i == index);
    // Must precede showScreen(), which takes the destination from this member and not from an
    // argument.
    m_selectedIndex = index;
    showScreen();
    emit selectedChanged(index);
}

// Connects after the first setText(), so later edits alone are copied into m_projectPath. The
// field may die with its screen; the text stays for the next one.
void HomeScreen::keepProjectPath(PathField *field) {
    field->setText(m_projectPath);
    connect(field, &PathField::textChanged, this, [this](const QString &text) { m_projectPath = text; });
}

void HomeScreen::keepStoragePath(PathField *field) {
    field->setText(m_storagePath);
    connect(field, &PathField::textChanged, this, [this](const QString &text) { m_storagePath = text; });
}

// An unchanged value returns early, which spares a visible Premium screen from being rebuilt and
// losing its state.
void HomeScreen::setShowTunnel(bool show) {
    if (show == m_showTunnel)
        return;
    m_showTunnel = show;
    if (m_selectedIndex == int(Destination::premium))
        showScreen();
}

// Takes the old screen out of the layout before adding the new one, so the two never share the
// content area.
void HomeScreen::showScreen() {
    if (m_screen) {
        m_contentLayout->removeWidget(m_screen);
        m_screen->hide();
        // The old screen may still be running the handler that led here, so it is destroyed later
        // from the event loop.
        m_screen->deleteLater();
    }
    m_screen = makeScreen(m_selectedIndex, this);
    // The layout reparents the screen to the content area, which then owns it.
    m_contentLayout->addWidget(m_screen);
}

// Blocks in the dialog's own event loop until it is closed; the stack object is then destroyed
// before control returns.
void HomeScreen::showSettings() {
    SettingsDialog dialog(m_hub, this);
    dialog.exec();
}

void HomeScreen::showInfo() {
    AboutDialog dialog(this);
    dialog.exec();
}

} // namespace quenra::ui
