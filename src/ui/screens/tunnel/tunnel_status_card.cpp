/*
 * Draws a card that sums up the tunnel from a snapshot of the screen state. One colour, derived
 * from the status string, runs through it: the card's border, the dot and the status line. The
 * state is read in the constructor alone, so a change of status or of the URL count shows once a
 * new card is built.
 */
#include "screens/tunnel/tunnel_status_card.h"

#include "kit/label.h"
#include "screens/tunnel/tunnel_look.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quenra::ui {

using namespace tunnel;

namespace {

// Two values are recognised; any other string, including the state's initial "unknown", takes the
// failure colour.
QColor statusColor(const QString &status) {
    if (status == QLatin1String("healthy"))
        return kSuccess;
    if (status == QLatin1String("inactive"))
        return kInactive;
    return kFailed;
}

// A small dot with a soft halo in the status colour.
class StatusDot : public QWidget {
public:
    StatusDot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(m_color, 0.3));
        p.drawEllipse(rect());
        p.setBrush(m_color);
        // The core is 8 wide in a 16-pixel square, so an offset of (16 - 8) / 2 = 4 centres it on
        // the halo, over which it is painted.
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }

private:
    QColor m_color;
};

} // namespace

TunnelStatusCard::TunnelStatusCard(const TunnelScreenState &state, QWidget *parent)
    : Card(Palette::surface, Palette::withOpacity(statusColor(state.tunnelStatus), 0.3), 14, parent) {
    const QColor color = statusColor(state.tunnelStatus);
    setObjectName(QStringLiteral("statusCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    row->addWidget(new StatusDot(color, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *status = new Label(QStringLiteral("Tunnel: ") + state.tunnelStatus, 15, 600, color);
    status->setObjectName(QStringLiteral("tunnelStatusText"));
    texts->addWidget(status);
    if (state.tunnelId) {
        // An id of a1b2c3d4-e5f6-7890 appears as a1b2c3d4-e5f… after the prefix; without an id the
        // line is left out.
        auto *id = new Label(QStringLiteral("ID: ") + state.tunnelId->left(12) + QStringLiteral("…"), 11, 400,
                             Palette::textSmall);
        id->setObjectName(QStringLiteral("tunnelIdText"));
        id->setFont(monospace(11));
        texts->addWidget(id);
    }
    row->addLayout(texts, 1);
    auto *count = new Label(QStringLiteral("%1 / %2 URLs").arg(state.urls.size()).arg(state.maxUrls), 13, 600,
                            Palette::textMedium);
    count->setObjectName(QStringLiteral("urlCount"));
    row->addWidget(count);
}

} // namespace quenra::ui
