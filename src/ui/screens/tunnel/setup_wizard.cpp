/*
 * Builds a centred introduction, a numbered list of what lies ahead and the register button, once,
 * in the constructor. The list is fixed text and does not follow progress. Of the state, just the
 * registering flag is read, and it settles whether the button is busy. Leaving the busy look
 * therefore takes a new wizard, which TunnelScreen makes when it rebuilds its page.
 */
#include "screens/tunnel/setup_wizard.h"

#include "glyph.h"
#include "kit/label.h"
#include "screens/tunnel/step_marker.h"
#include "screens/tunnel/tunnel_look.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenra::ui {

using namespace tunnel;

namespace {

// Makes one line of the list. The marker is filled and not done, so it shows its number in white
// on the accent colour.
QWidget *stepRow(int number, const QString &text) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new StepMarker(24, QString::number(number), false, true, row));
    layout->addWidget(new Label(text, 13, 400, Palette::textMedium), 1);
    return row;
}

} // namespace

SetupWizard::SetupWizard(const TunnelScreenState &state, std::function<void()> onRegister, QWidget *parent)
    : Card(Palette::surface, Palette::withOpacity(kAccent, 0.3), 20, parent) {
    setObjectName(QStringLiteral("setupWizard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(14);
    column->addWidget(new GlyphLabel(QStringLiteral("cloud"), 64, kAccent), 0, Qt::AlignHCenter);
    column->addWidget(new Label(QStringLiteral("Setup Cloudflare Tunnel"), 22, 700, Palette::white), 0,
                      Qt::AlignHCenter);
    auto *intro =
        new Label(QStringLiteral("Create a secure tunnel to expose your local services\nwith custom "
                                 "subdomains. You get 2 URLs per device."),
                  13, 400, Palette::textSmall);
    // Centres the two lines within the label; the alignment given to the layout below centres the
    // label itself. Both are needed because the lines differ in length.
    intro->setAlignment(Qt::AlignCenter);
    column->addWidget(intro, 0, Qt::AlignHCenter);

    auto *steps = new Card(kPanel, Palette::border, 12);
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(20, 16, 20, 16);
    stepColumn->setSpacing(10);
    const QStringList texts{QStringLiteral("Register your device with our server"),
                            QStringLiteral("Download & install cloudflared"),
                            QStringLiteral("Install the tunnel service with your token"),
                            QStringLiteral("Create subdomains pointing to your localhost")};
    // Numbers start at 1 while the index starts at 0, so the four texts get 1 to 4.
    for (int i = 0; i < texts.size(); ++i)
        stepColumn->addWidget(stepRow(i + 1, texts[i]));
    steps->setMaximumWidth(520);
    column->addWidget(steps, 0, Qt::AlignHCenter);
    // While a registration runs, busyButton drops the callback, so another click cannot start a
    // second one.
    column->addWidget(busyButton(QStringLiteral("Register Device"), QStringLiteral("app_registration"),
                                 QStringLiteral("registerButton"), state.registering, std::move(onRegister)),
                      0, Qt::AlignHCenter);
}

} // namespace quenra::ui
