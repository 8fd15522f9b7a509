#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class PathField;
class SidebarBtn;

// The only top-level screen: the sidebar of destinations and, beside it, the selected
// destination's screen, made anew on every selection. It keeps what must outlive a screen:
// the Projects and Storage root folders, the Premium tunnel flag and the pulse of the
// "Scanning..." dot.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(AppProvider *hub, QWidget *parent = nullptr);

    AppProvider *hub() const { return m_hub; }

    int selectedIndex() const { return m_selectedIndex; }
    // Shows a destination (sidebar buttons, dashboard quick actions). Focus that was on the
    // screen it replaces goes to the destination's sidebar button, where Tab starts.
    void select(int index);
    QWidget *currentScreen() const { return m_screen; }
    SidebarBtn *sidebarButton(int index) const { return m_buttons.at(std::size_t(index)); }

    QString projectPath() const { return m_projectPath; }
    void setProjectPath(const QString &path) { m_projectPath = path; }
    QString storagePath() const { return m_storagePath; }
    void setStoragePath(const QString &path) { m_storagePath = path; }
    // Fills a screen's path field from the kept text and keeps the text as the user edits it,
    // so it survives switching destinations.
    void keepProjectPath(PathField *field);
    void keepStoragePath(PathField *field);

    bool showTunnel() const { return m_showTunnel; }
    // Remakes the Premium destination when it is shown.
    void setShowTunnel(bool show);

    // Runs from 0.6 to 1.0 and back every two seconds, for as long as the screen lives.
    double pulse() const { return m_pulse.currentValue().toDouble(); }
    const QVariantAnimation *pulseAnimation() const { return &m_pulse; }

    void showInfo();
    void showSettings();

signals:
    void selectedChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSidebar();
    void showScreen();
    // Focus that the screen lost without the user moving it (the control acted on hid itself
    // or went disabled, and Qt passed focus on along the chain) is brought back from the
    // sidebar to the nearest control of the screen.
    void keepFocusInScreen(QWidget *old, QWidget *now);

    AppProvider *m_hub;
    int m_selectedIndex = 0;
    bool m_showTunnel = false;
    QString m_projectPath;
    QString m_storagePath;
    QVariantAnimation m_pulse;
    std::vector<SidebarBtn *> m_buttons;
    QVBoxLayout *m_contentLayout = nullptr;
    QScrollArea *m_sidebarScroll = nullptr;
    QPointer<QWidget> m_screen;
    QWidget *m_sidebar = nullptr;
    QPointer<QWidget> m_lastInScreen; // the screen's control that last had focus
    bool m_userMoving = false;        // a click, Tab or a shortcut is being handled
};

} // namespace quenra::ui
