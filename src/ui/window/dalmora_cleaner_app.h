#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CustomTitleBar;

// The one frameless main window: the custom title bar above the content area. It resizes
// through the window system from a thin border, so snapping and tiling keep working.
class DalmoraCleanerApp : public QWidget {
    Q_OBJECT
public:
    explicit DalmoraCleanerApp(AppProvider *hub, QWidget *parent = nullptr);

    // Brings the window to a normal, centred 1280 x 720 and shows it active.
    void prepareAndShow();
    // Where prepareAndShow puts the window on a screen whose work area (without the taskbar) is
    // area: 1280 x 720 centred, made smaller where the area is (never below minimumSizeFor(area)),
    // and with its title bar inside the area however small the area is.
    static QRect initialGeometry(const QRect &area);
    // The minimum size on that work area: 960 x 640, or the area itself where it is smaller,
    // though never below 800 x 540.
    static QSize minimumSizeFor(const QRect &area);
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    CustomTitleBar *titleBar() const { return m_titleBar; }
    AppProvider *hub() const { return m_hub; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Edges edgesAt(const QPoint &pos) const;

    AppProvider *m_hub;
    CustomTitleBar *m_titleBar;
    QPointer<QWidget> m_content;
    bool m_followsScreen = false;
};

} // namespace quenra::ui
