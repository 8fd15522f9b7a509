/*
 * Builds the whole dialog once in its constructor, from the heading down to the version line and
 * the Close action. The feature lines come from a local table of icon and text pairs, so another
 * line needs only another entry there.
 */
#include "screens/settings/about_dialog.h"

#include "kit/info_row.h"
#include "kit/label.h"
#include "kit/text_button.h"
#include "quenra_version.h"
#include "theme.h"

#include <QVBoxLayout>

namespace quenra::ui {

AboutDialog::AboutDialog(QWidget *parent) : DarkDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setDismissOnOutsidePress();
    setHeading(QStringLiteral("Quenra"), QStringLiteral("auto_fix_high"), Palette::primary);

    auto *description = new Label(
        QStringLiteral("Smart system & dev environment cleaner.\nKeep your workspace clean and efficient."),
        14, 400, Palette::textSmall, this);
    description->setObjectName(QStringLiteral("aboutDescription"));
    body()->addWidget(description);
    body()->addSpacing(8);

    const std::pair<const char *, const char *> features[] = {
        {"bolt", "Fast scan 30+ common junk locations"},
        {"auto_awesome", "AI-powered path detection"},
        {"flutter_dash", "Clean Flutter, Laravel, Git projects"},
        {"history", "Track cleaning history & stats"},
        {"cloud_sync", "Community-shared cleanup paths"},
    };
    // Icon names are plain ASCII, so Latin-1 decoding is enough; the texts are read as UTF-8, so
    // an entry may hold other characters.
    for (const auto &[icon, text] : features)
        body()->addWidget(new InfoRow(QString::fromLatin1(icon), QString::fromUtf8(text), this));

    body()->addSpacing(8);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain QWidget does not paint its Window colour by itself, so without this the divider
    // would be an empty gap.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, Palette::border);
    divider->setPalette(pal);
    body()->addWidget(divider);
    body()->addSpacing(4);
    // QUENRA_VERSION has to be a string literal, because it is joined to the prefix at compile
    // time.
    body()->addWidget(new Label(QStringLiteral("Version: " QUENRA_VERSION), 12, 400, Palette::textSmall, this));

    connect(addAction(QStringLiteral("Close"), Palette::primary, QStringLiteral("closeButton")),
            &QAbstractButton::clicked, this, &QDialog::accept);
}

} // namespace quenra::ui
