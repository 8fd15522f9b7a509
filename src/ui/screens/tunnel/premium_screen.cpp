#include "screens/tunnel/premium_screen.h"

#include "glyph.h"
#include "kit/screen_header.h"
#include "kit/card.h"
#include "kit/clear_scroll_area.h"
#include "kit/gradient_button.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "screens/home/home_screen.h"
#include "screens/tunnel/tunnel_client.h"
#include "screens/tunnel/tunnel_screen.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// QColor ignores the top byte when made from a number like this, so the colour is opaque.
// Transparent shades of it come from Palette::withOpacity.
const QColor kCloudBlue{0xFF0077FF};

// A card that acts as one large button.
class TapCard : public Card {
public:
    // The callback is called without a test for emptiness, so a card must be given one that can be
    // called.
    TapCard(std::function<void()> onTap, QWidget *parent = nullptr)
        : Card(Palette::surface, Palette::withOpacity(kCloudBlue, 0.15), 20, parent),
          m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on the release, as buttons do, so a press can still be called off by dragging away from
    // the card first. Other mouse buttons do nothing.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Makes a square of fixed size with a glyph in its middle. The layout margins are cleared so that
// the glyph has the full 48 pixels; the caller's layout adopts the tile.
QWidget *glyphTile(const QString &glyph, int glyphSize, const QColor &glyphColor, const QColor &fill,
                   qreal radius) {
    auto *tile = new Card(fill, Qt::transparent, radius);
    tile->setFixedSize(48, 48);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new GlyphLabel(glyph, glyphSize, glyphColor), 0, Qt::AlignCenter);
    return tile;
}

} // namespace

PremiumScreen::PremiumScreen(HomeScreen *home, QWidget *parent) : QWidget(parent), m_home(home) {
    setObjectName(QStringLiteral("premiumScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Just the page to be shown is built. This matters because a TunnelScreen starts loading the
    // status as soon as it is constructed, which the overview must not cause.
    layout->addWidget(home->showTunnel() ? buildTunnelManager() : _buildPremiumTab());
}

QWidget *PremiumScreen::_buildPremiumTab() {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                               Metrics::pagePadding);
    column->setSpacing(24);

    column->addWidget(new ScreenHeader(QStringLiteral("workspace_premium"), QStringLiteral("Premium Features"),
                                       QStringLiteral("Exclusive tools for power users"), Palette::premium));
    column->addWidget(_buildCloudflareCard());
    column->addStretch(1);
    QScrollArea *scroll = makeClearScrollArea(body);
    scroll->setObjectName(QStringLiteral("premiumOverview"));
    return scroll;
}

QWidget *PremiumScreen::_buildCloudflareCard() {
    auto open = [this] { m_home->setShowTunnel(true); };
    auto *card = new TapCard(open);
    card->setObjectName(QStringLiteral("cloudflareCard"));
    card->setMaximumWidth(560);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    // No bundled image of the tunnel service: the glyph tile stands in for it.
    top->addWidget(
        glyphTile(QStringLiteral("cloud"), 24, kCloudBlue, Palette::withOpacity(kCloudBlue, 0.15), 12));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new Label(QStringLiteral("Cloudflare Tunnels"), 18, 700, Palette::white));
    titles->addWidget(
        new Label(QStringLiteral("Expose localhost with custom URLs"), 13, 400, Palette::textSmall));
    top->addLayout(titles, 1);
    top->addWidget(new GlyphLabel(QStringLiteral("arrow_forward_ios"), 18, Palette::textSmall));
    column->addLayout(top);

    auto *info = new Card(Palette::whiteAlpha(0.04), Palette::border, 10);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 12, 14, 12);
    infoRow->setSpacing(10);
    infoRow->addWidget(new GlyphLabel(QStringLiteral("info_outline"), 18, kCloudBlue), 0, Qt::AlignTop);
    auto *text =
        new Label(QStringLiteral("Create secure tunnels to expose your local servers to the internet with "
                                 "custom subdomains. 2 URLs per device."),
                  12, 400, Palette::textMedium);
    text->setWordWrap(true);
    infoRow->addWidget(text, 1);
    column->addWidget(info);

    auto *bar =
        new GradientButton(QStringLiteral("Open Tunnel Manager"), QStringLiteral("open_in_new"), open);
    bar->setObjectName(QStringLiteral("openTunnelManager"));
    column->addWidget(bar);
    return card;
}

// Puts the back row above a new tunnel screen.
QWidget *PremiumScreen::buildTunnelManager() {
    auto *manager = new QWidget;
    auto *column = new QVBoxLayout(manager);
    // The sides have no margin because the tunnel page pads itself inside its scroll area. A
    // margin here would indent it twice, so the back row sets its own.
    column->setContentsMargins(0, Metrics::pagePadding / 2, 0, 0);
    column->setSpacing(0);

    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(Metrics::pagePadding, 0, Metrics::pagePadding, 0);
    backRow->setSpacing(10);
    auto *tile = new Card(Palette::whiteAlpha(0.06), Qt::transparent, 8);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto *back = new IconButton(QStringLiteral("arrow_back"), Palette::whiteAlpha(0.7), 18);
    back->setObjectName(QStringLiteral("backToPremium"));
    back->setToolTip(QStringLiteral("Back"));
    // Naming this screen as the context ends the connection when the screen is destroyed, so the
    // captured pointer is not used after that.
    connect(back, &QAbstractButton::clicked, this, [this] { m_home->setShowTunnel(false); });
    tileLayout->addWidget(back);
    backRow->addWidget(tile);
    backRow->addWidget(new Label(QStringLiteral("Back to Premium"), 13, 400, Palette::whiteAlpha(0.54)));
    backRow->addStretch(1);
    column->addLayout(backRow);
    // Returning here makes a new screen but finds the same client, so its service is kept between
    // visits. The stretch gives the screen the height below the back row.
    column->addWidget(new TunnelScreen(TunnelClient::shared(m_home)), 1);
    return manager;
}

} // namespace quenra::ui
