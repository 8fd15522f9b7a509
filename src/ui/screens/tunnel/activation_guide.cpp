#include "screens/tunnel/activation_guide.h"

#include "glyph.h"
#include "kit/gradient_button.h"
#include "kit/label.h"
#include "kit/outline_button.h"
#include "kit/toast.h"
#include "screens/tunnel/step_marker.h"
#include "screens/tunnel/tunnel_look.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenra::ui {

using namespace tunnel;

namespace {

// Puts a ring marker left of a title and a line of text. The marker sits at the top because the
// text beside it can be taller, and the texts get the stretch so they take the rest of the width.
// Done changes both the marker and the title colour.
QWidget *guideStep(int number, const QString &title, const QString &text, bool done) {
    auto *step = new QWidget;
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new StepMarker(30, QString::number(number), done, false, step), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new Label(title, 14, 600, done ? kSuccess : Palette::white));
    texts->addWidget(new Label(text, 12, 400, Palette::textSmall));
    row->addLayout(texts, 1);
    return step;
}

// Draws the short vertical line between two steps. It is a card without an outline, two pixels
// wide, in a holder of fixed height so the column cannot stretch it.
QWidget *guideConnector() {
    auto *holder = new QWidget;
    holder->setFixedHeight(18);
    auto *row = new QHBoxLayout(holder);
    // The margin centres the line under the 30 pixel marker: 14 plus half of the line's 2 pixels
    // is 15, the middle of the marker. A change of marker size needs a change here.
    row->setContentsMargins(14, 0, 0, 0);
    auto *line = new Card(Palette::border, Qt::transparent, 1);
    line->setFixedSize(2, 18);
    row->addWidget(line);
    row->addStretch(1);
    return holder;
}

// The guide's next step is the primary action; the others are outlined in their colour.
QWidget *guideActionBtn(const QString &label, const QString &icon, const QColor &color, const QString &name,
                        std::function<void()> onTap) {
    QWidget *button = color == kAccent ? static_cast<QWidget *>(new GradientButton(label, icon, std::move(onTap)))
                                       : new OutlineButton(label, icon, color, std::move(onTap));
    button->setObjectName(name);
    return button;
}

} // namespace

ActivationGuide::ActivationGuide(const TunnelScreenState &state, const Actions &actions, QWidget *parent)
    : Card(kPanel, Palette::border, 16, parent) {
    setObjectName(QStringLiteral("activationGuide"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(6);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new GlyphLabel(QStringLiteral("rocket_launch"), 26, kInactive), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new Label(QStringLiteral("Activate Your Tunnel"), 17, 700, Palette::white));
    titles->addWidget(new Label(QStringLiteral("Follow these steps to get your tunnel running"), 12, 400,
                                Palette::textSmall));
    heading->addLayout(titles, 1);
    column->addLayout(heading);
    column->addSpacing(12);

    // Passed as done without a check, because TunnelScreen builds this guide only for a registered
    // device.
    column->addWidget(guideStep(1, QStringLiteral("Register device"),
                                QStringLiteral("Device registered with the server"), true));
    column->addWidget(guideConnector());
    // Read once, so that the marker, the text of the step and the branch below cannot disagree.
    const bool healthy = state.healthy();
    column->addWidget(guideStep(2, QStringLiteral("Connect your device"),
                                healthy
                                    ? QStringLiteral("Device is connected to Cloudflare")
                                    : QStringLiteral("Download cloudflared and run the connection command"),
                                healthy));
    if (!healthy) {
        auto *buttons = new QHBoxLayout;
        // The left margin of 44 is the marker's 30 plus the row's spacing of 14, which lines the
        // buttons up with the step's text. The command box below uses the same indent.
        buttons->setContentsMargins(44, 8, 0, 0);
        buttons->setSpacing(10);
        // A check that has not yet given an answer counts as not installed, so the download is
        // offered until cloudflared is known to be there.
        if (!state.cloudflaredInstalled.value_or(false))
            buttons->addWidget(guideActionBtn(QStringLiteral("Download cloudflared"),
                                              QStringLiteral("download"), kAccent,
                                              QStringLiteral("downloadButton"), actions.download));
        // Installing needs the token. Without one the button would do nothing, since
        // TunnelScreen::_installService returns at once.
        if (state.tunnelToken)
            buttons->addWidget(guideActionBtn(QStringLiteral("Auto Install Service"),
                                              QStringLiteral("play_arrow"), kSuccess,
                                              QStringLiteral("installButton"), actions.install));
        buttons->addWidget(guideActionBtn(QStringLiteral("Refresh Status"), QStringLiteral("refresh"),
                                          kInactive, QStringLiteral("refreshStatusButton"), actions.refresh));
        buttons->addStretch(1);
        column->addLayout(buttons);

        if (state.tunnelToken) {
            auto *indent = new QHBoxLayout;
            indent->setContentsMargins(44, 8, 0, 0);
            indent->addWidget(commandBox(state.connectionCommand()));
            column->addLayout(indent);
        }
    } else {
        column->addSpacing(10);
        // The notice and the part below it replace the buttons and the command, so a healthy
        // tunnel offers no install or download here.
        QWidget *allSet = tintedBox(QStringLiteral("check_circle"),
                                    QStringLiteral("All set! You can now create URLs below."), kSuccess);
        allSet->setObjectName(QStringLiteral("allSetBox"));
        column->addWidget(allSet);
        column->addSpacing(10);
        // The callback may be left empty, and calling an empty std::function would throw. It runs
        // during this constructor, so what it uses must be ready before the guide is built.
        if (actions.makeUrlSection)
            column->addWidget(actions.makeUrlSection());
    }
}

QWidget *ActivationGuide::commandBox(const QString &command) {
    auto *box = new Card(Palette::background, Palette::border, 10);
    box->setObjectName(QStringLiteral("commandBox"));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    boxColumn->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(new GlyphLabel(QStringLiteral("terminal"), 18, Palette::textSmall));
    top->addWidget(new Label(QStringLiteral("Connection Command"), 13, 600, Palette::white), 1);
    auto *copy = new GradientButton(QStringLiteral("Copy"), QStringLiteral("content_copy"), [this, command] {
        QGuiApplication::clipboard()->setText(command);
        Toast::show(this, QStringLiteral("✓ Command copied to clipboard!"), kSuccess);
    });
    copy->setObjectName(QStringLiteral("copyCommandButton"));
    top->addWidget(copy);
    boxColumn->addLayout(top);
    auto *text = new Label(command, 12, 400, kSuccess);
    text->setObjectName(QStringLiteral("commandText"));
    text->setFont(monospace(12));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxColumn->addWidget(text);
    boxColumn->addWidget(
        new Label(QStringLiteral("Open CMD or PowerShell as Administrator and paste this "
                                 "command.\nThis connects your device to the Cloudflare tunnel."),
                  12, 400, kInactive));
    return box;
}

} // namespace quenra::ui
