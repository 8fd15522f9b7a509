#include "screens/home/home_screen.h"

#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/app_icon.h"
#include "kit/clear_scroll_area.h"
#include "kit/path_field.h"
#include "kit/sidebar_btn.h"
#include "screens/settings/about_dialog.h"
#include "screens/home/destination.h"
#include "screens/home/screen_factory.h"
#include "screens/settings/settings_dialog.h"
#include "theme.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace quenra::ui {

namespace {

// The sidebar is one stop for Tab, the destination shown; arrows walk the rest of it.
Qt::FocusPolicy tabStopIf(bool selected) {
    // ClickFocus takes a button out of the Tab chain but still lets a click focus it, and
    // setFocus() from the arrow keys works too.
    return selected ? Qt::StrongFocus : Qt::ClickFocus;
}

// The sidebar's surface with its one-pixel right border; it fits its buttons to its height.
class SidebarPanel : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface);
        p.fillRect(QRect(width() - 1, 0, 1, height()), Palette::border);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

// Where a new group of destinations begins: projects, disk space, the system, the record.
bool startsGroup(int index) {
    switch (Destination(index)) {
    case Destination::flutter:
    case Destination::storage:
    case Destination::startup:
    case Destination::history:
        return true;
    default:
        return false;
    }
}

constexpr int kMargin = 6;        // above and below the column
constexpr int kGroupGap = 7;      // a hairline between groups, with room either side
constexpr int kIconRoom = 44 + 8; // the app icon and its gap, shown only where buttons stay large
constexpr int kSmallestSide = 28; // below this the column scrolls instead

// Returns a 44 by 44 label with the rounded application icon, or with a drawn tile when no icon
// could be had.
QWidget *makeSidebarIcon(QWidget *parent) {
    constexpr int kSize = 44;
    QPixmap tile = roundedAppIcon(kSize, 12, parent->devicePixelRatioF());
    if (tile.isNull()) {
        const qreal dpr = parent->devicePixelRatioF();
        // The pixmap is sized in device pixels, 66 by 66 at a ratio of 1.5. Setting the ratio
        // before painting lets the drawing below keep using 44 logical units.
        tile = QPixmap(QSize(kSize, kSize) * dpr);
        tile.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, so the corners outside the rounded square must be
        // cleared first.
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::primary);
        p.drawRoundedRect(QRectF(0, 0, kSize, kSize), 12, 12);
        Glyph::paint(p, QRectF(0, 0, kSize, kSize), QStringLiteral("auto_fix_high"), 22, Palette::white);
    }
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
    row->addWidget(m_sidebar = buildSidebar());
    row->addWidget(content, 1);
    showScreen();

    connect(qApp, &QApplication::focusChanged, this, &HomeScreen::keepFocusInScreen);
    qApp->installEventFilter(this);

    // Ctrl+1 to Ctrl+9 open the first nine destinations, focus on the button, where Tab goes
    // on into the screen.
    for (int i = 0; i < 9; ++i) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            m_buttons[std::size_t(i)]->setFocus(Qt::ShortcutFocusReason);
            select(i);
        });
    }
}

QWidget *HomeScreen::buildSidebar() {
    auto *sidebar = new SidebarPanel(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(Metrics::sidebarWidth);

    auto *buttons = new QWidget;
    buttons->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(buttons);
    list->setContentsMargins(0, 0, 1, 0);
    list->setSpacing(0);
    for (int i = 0; i < destinationCount; ++i) {
        if (startsGroup(i)) {
            list->addSpacing((kGroupGap - 1) / 2);
            auto *line = new QWidget(buttons);
            line->setObjectName(QStringLiteral("sidebarGroupLine"));
            line->setFixedSize(24, 1);
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, Palette::border);
            line->setPalette(pal);
            list->addWidget(line, 0, Qt::AlignHCenter);
            list->addSpacing(kGroupGap - 1 - (kGroupGap - 1) / 2);
        }
        const DestinationInfo &info = destinationInfo(Destination(i));
        auto *button = new SidebarBtn(info.glyph, info.label, info.accent, buttons);
        button->setObjectName(QStringLiteral("sidebarButton%1").arg(i));
        button->setSelected(i == m_selectedIndex);
        button->setFocusPolicy(tabStopIf(i == m_selectedIndex));
        connect(button, &QAbstractButton::clicked, this, [this, i] { select(i); });
        button->installEventFilter(this);
        list->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.push_back(button);
    }
    list->addStretch(1);

    // The buttons shrink to fit the window's height; only a window too low even for the
    // smallest ones scrolls the column, and a thin bar at its edge says so.
    QScrollArea *scroll = m_sidebarScroll = makeClearScrollArea(buttons, sidebar);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(Palette::controlOutline.name()));
    scroll->viewport()->setAutoFillBackground(false);

    auto *settings =
        new SidebarBtn(QStringLiteral("settings"), QStringLiteral("Settings"), std::nullopt, sidebar);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, &HomeScreen::showSettings);

    auto *info =
        new SidebarBtn(QStringLiteral("info_outline"), QStringLiteral("Info"), std::nullopt, sidebar);
    info->setObjectName(QStringLiteral("infoButton"));
    connect(info, &QAbstractButton::clicked, this, &HomeScreen::showInfo);

    // Settings and Info side by side: a row of their own costs less height than two.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(2);
    footer->addStretch(1);
    footer->addWidget(settings);
    footer->addWidget(info);
    footer->addStretch(1);

    QWidget *icon = makeSidebarIcon(sidebar);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, kMargin, 1, kMargin); // keep clear of the right border
    column->setSpacing(0);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(scroll, 1);
    column->addSpacing(6);
    column->addLayout(footer);

    sidebar->onResize = [this, sidebar, icon, settings, info, list] {
        int groups = 0;
        for (int i = 0; i < destinationCount; ++i)
            groups += startsGroup(i) ? 1 : 0;
        const int footerSide = 30;
        const int fixed = 2 * kMargin + 6 + footerSide + groups * kGroupGap;
        const int roomWithIcon = (sidebar->height() - fixed - kIconRoom) / destinationCount;
        const bool showIcon = roomWithIcon >= 40;
        const int room = showIcon ? roomWithIcon : (sidebar->height() - fixed) / destinationCount;
        const int side = std::clamp(room, kSmallestSide, SidebarBtn::kFullSide);
        icon->setVisible(showIcon);
        // The gap under the icon goes with it.
        if (QLayoutItem *gap = sidebar->layout()->itemAt(1); gap && gap->spacerItem())
            gap->spacerItem()->changeSize(0, showIcon ? 8 : 0);
        for (SidebarBtn *button : m_buttons)
            button->setSide(side);
        settings->setSide(footerSide);
        info->setSide(footerSide);
        list->invalidate();
        sidebar->layout()->invalidate();
    };
    return sidebar;
}

void HomeScreen::select(int index) {
    // Choosing the destination already shown keeps its screen as it is.
    if (index < 0 || index >= destinationCount || (index == m_selectedIndex && m_screen))
        return;
    // Focus this moves to the sidebar is meant.
    const QScopedValueRollback<bool> chosen(m_userMoving, true);
    const QWidget *focused = QApplication::focusWidget();
    const bool focusLeaves = !focused || focused == window() || (m_screen && m_screen->isAncestorOf(focused));
    for (int i = 0; i < destinationCount; ++i) {
        m_buttons[std::size_t(i)]->setSelected(i == index);
        m_buttons[std::size_t(i)]->setFocusPolicy(tabStopIf(i == index));
    }
    m_selectedIndex = index;
    // Chosen from elsewhere (a quick action, a shortcut), the button is brought into view.
    m_sidebarScroll->ensureWidgetVisible(m_buttons[std::size_t(index)], 0, 8);
    // Before the screen closes: otherwise focus would fall, as by Tab, to whatever follows it.
    if (focusLeaves && isVisible())
        m_buttons[std::size_t(index)]->setFocus(Qt::OtherFocusReason);
    showScreen();
    emit selectedChanged(index);
}

namespace {

bool isTabStop(const QWidget *w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

void HomeScreen::keepFocusInScreen(QWidget *old, QWidget *now) {
    if (!m_screen)
        return;
    if (now && m_screen->isAncestorOf(now)) {
        m_lastInScreen = now;
        return;
    }
    if (!now || !m_sidebar->isAncestorOf(now) || m_userMoving || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    QWidget *from = old && m_screen->isAncestorOf(old) ? old : m_lastInScreen.data();
    if (!from || !m_screen->isAncestorOf(from))
        return;
    // The nearest control before the one that went, else after it.
    QWidget *target = nullptr;
    for (QWidget *w = from->previousInFocusChain(); w && w != from; w = w->previousInFocusChain()) {
        if (m_screen->isAncestorOf(w) && isTabStop(w)) {
            target = w;
            break;
        }
    }
    for (QWidget *w = from->nextInFocusChain(); !target && w && w != from; w = w->nextInFocusChain()) {
        if (m_screen->isAncestorOf(w) && isTabStop(w))
            target = w;
    }
    if (target)
        target->setFocus(Qt::TabFocusReason);
    else
        now->clearFocus();
}

bool HomeScreen::eventFilter(QObject *watched, QEvent *event) {
    // Moves of focus the user makes: clicks, Tab and keys with Ctrl or Alt (shortcuts). The
    // flag lasts until the event loop turns.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        if (!key || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (!m_userMoving)
                QTimer::singleShot(0, this, [this] { m_userMoving = false; });
            m_userMoving = true;
        }
    }
    if (watched == qApp)
        return false;
    // Up and down arrows walk the sidebar; Enter or Space opens the focused destination.
    if (event->type() == QEvent::KeyPress) {
        const auto it = std::find(m_buttons.begin(), m_buttons.end(), watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (it != m_buttons.end() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            const int at = int(it - m_buttons.begin()) + (key == Qt::Key_Up ? -1 : 1);
            if (at >= 0 && at < destinationCount)
                m_buttons[std::size_t(at)]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The text is set before connecting, so filling the field does not write back. The connection ends
// when the field is destroyed with its screen, while m_projectPath keeps the last text.
void HomeScreen::keepProjectPath(PathField *field) {
    field->setText(m_projectPath);
    connect(field, &PathField::textChanged, this, [this](const QString &text) { m_projectPath = text; });
}

void HomeScreen::keepStoragePath(PathField *field) {
    field->setText(m_storagePath);
    connect(field, &PathField::textChanged, this, [this](const QString &text) { m_storagePath = text; });
}

void HomeScreen::setShowTunnel(bool show) {
    if (show == m_showTunnel)
        return;
    // Stored before the screen is remade, so the new Premium screen can read the new value. With
    // another destination shown, the flag waits for the next visit.
    m_showTunnel = show;
    if (m_selectedIndex == int(Destination::premium))
        showScreen();
}

// Replaces the shown screen with a new one for m_selectedIndex. m_screen is a QPointer and turns
// null if its widget is destroyed elsewhere, which the test here and the one in select() allow
// for.
void HomeScreen::showScreen() {
    if (m_screen) {
        m_contentLayout->removeWidget(m_screen);
        m_screen->hide();
        // Deletion waits for the event loop because the call may come from a handler inside the
        // old screen, such as a quick action. Until then the screen is hidden and out of the
        // layout.
        m_screen->deleteLater();
    }
    m_screen = makeScreen(m_selectedIndex, this);
    // Adding the screen to the layout makes the content area its parent, and so its owner, even if
    // it was created without one.
    m_contentLayout->addWidget(m_screen);
}

void HomeScreen::showSettings() {
    // exec() returns once the dialog is closed, so the dialog can live on the stack.
    SettingsDialog dialog(m_hub, this);
    dialog.exec();
}

void HomeScreen::showInfo() {
    AboutDialog dialog(this);
    dialog.exec();
}

} // namespace quenra::ui
