#pragma once

#include <QWidget>

namespace quenra::ui {

class HomeScreen;

// The Premium destination: an overview of the power-user tools or, once its card is tapped,
// the tunnel manager under a row leading back. Which one shows is the home screen's flag.
class PremiumScreen : public QWidget {
    Q_OBJECT
public:
    explicit PremiumScreen(HomeScreen *home, QWidget *parent = nullptr);

private:
    QWidget *_buildPremiumTab();
    QWidget *_buildCloudflareCard();
    QWidget *buildTunnelManager();

    HomeScreen *m_home;
};

} // namespace quenra::ui
