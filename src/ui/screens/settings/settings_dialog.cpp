/*
 * Lets the user edit the service addresses, the cleaning choices and two keys, and stores them on
 * Save. The constructor files each address and key field in a hash under its setting or secret
 * name and starts a read of each key; m_pending counts the replies still due, and secretDone takes
 * one off for each. Saving checks every field first, then stores the settings, then starts a write
 * for each key that changed. The same counter follows those writes, and the last reply either
 * closes the dialog or shows the error.
 */
#include "screens/settings/settings_dialog.h"

#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/card.h"
#include "kit/label.h"
#include "kit/text_button.h"
#include "kit/toggle_switch.h"
#include "settings/address_check.h"
#include "settings/setting_keys.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// A one-line input on the field surface; the returned card holds it.
Card *fieldFrame(QLineEdit *edit, QWidget *parent) {
    auto *frame = new Card(Palette::background, Palette::border, 10, parent);
    frame->setFixedHeight(40);
    // The focus ring goes round the whole field, as the frame draws it.
    frame->setProperty("focusRingRadius", 10);
    // The edit draws no frame or background of its own, so the card around it has to show both the
    // border and the focus.
    edit->setProperty("focusRingOnParent", true);
    edit->setFrame(false);
    edit->setFont(AppTheme::font(13));
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: #F0F0FF; }"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 0, 6, 0);
    row->addWidget(edit, 1);
    return frame;
}

} // namespace

SettingsDialog::SettingsDialog(AppProvider *hub, QWidget *parent) : DarkDialog(parent), m_hub(hub) {
    setObjectName(QStringLiteral("settingsDialog"));
    setHeading(QStringLiteral("Settings"), QStringLiteral("settings"), Palette::primary);
    setMinimumWidth(520);

    addAddress(SettingKeys::aiBaseUrl, QStringLiteral("AI endpoint address"), QStringLiteral("aiBaseUrl"));
    addSecret(SecretNames::aiApiKey, QStringLiteral("AI API key"), QStringLiteral("aiApiKey"));
    addAddress(SettingKeys::backendBaseUrl, QStringLiteral("Back-end address"),
               QStringLiteral("backendBaseUrl"));
    addSecret(SecretNames::accountKey, QStringLiteral("Account key"), QStringLiteral("accountKey"));
    addAddress(SettingKeys::cloudflaredInstallerUrl, QStringLiteral("cloudflared installer address"),
               QStringLiteral("cloudflaredInstallerUrl"));

    addCleaningChoices();

    m_status = new Label(QString(), 12, 400, Palette::textSmall, this);
    m_status->setObjectName(QStringLiteral("settingsStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    body()->addSpacing(4);
    body()->addWidget(m_status);

    connect(addAction(QStringLiteral("Cancel"), Palette::textSmall, QStringLiteral("cancelButton")),
            &QAbstractButton::clicked, this, &QDialog::reject);
    TextButton *saveButton =
        addAction(QStringLiteral("Save"), Palette::primary, QStringLiteral("saveButton"));
    connect(saveButton, &QAbstractButton::clicked, this, &SettingsDialog::save);
    setDefaultAction(saveButton); // nothing here is destroyed, so Enter in a field saves

    // Keys arrive from the store later; their fields wait disabled until then.
    for (auto it = m_secrets.cbegin(); it != m_secrets.cend(); ++it) {
        // The replies may come after this loop has ended, so the lambda takes its own copies of
        // the name and the field pointer.
        const QString name = it.key();
        QLineEdit *field = it.value();
        field->setEnabled(false);
        // Counted before the request goes out, so that a reply given during the call would still
        // find its own count to take off.
        ++m_pending;
        m_hub->secrets->readSecret(
            name, this, [this, name, field](std::optional<QString> value, const QString &error) {
                if (!error.isEmpty())
                    showStatus(QStringLiteral("The credential store could not be read: ") + error, true);
                // With no value, the key is recorded as empty and the field is opened all the
                // same, so a new key can be typed. If the field is left empty, it equals the
                // recorded value and save writes nothing over what the store may hold.
                m_loaded.insert(name, value.value_or(QString()));
                field->setText(value.value_or(QString()));
                field->setEnabled(true);
                secretDone();
            });
    }
}

// Fills the field at once from the data store, or leaves it empty when the setting has no value.
// The field and its hidden error label are filed under the same key, which is how save finds the
// label that belongs to a field.
QLineEdit *SettingsDialog::addAddress(const QString &key, const QString &label, const QString &name) {
    body()->addWidget(new Label(label, 12, 600, Palette::textSmall, this));
    auto *edit = new QLineEdit(m_hub->db->getSetting(key).value_or(QString()), this);
    edit->setObjectName(name);
    edit->setPlaceholderText(QStringLiteral("https://"));
    body()->addWidget(fieldFrame(edit, this));
    auto *error = new Label(QString(), 11, 400, Palette::junk, this);
    error->setObjectName(name + QStringLiteral("Error"));
    error->setWordWrap(true); // a reason of a sentence or two, within the dialog's width
    error->hide();
    body()->addWidget(error);
    m_addresses.insert(key, edit);
    m_addressErrors.insert(key, error);
    return edit;
}

void SettingsDialog::addCleaningChoices() {
    body()->addSpacing(6);
    auto *binRow = new QHBoxLayout;
    m_toRecycleBin = new ToggleSwitch(Palette::primary, this);
    m_toRecycleBin->setObjectName(QStringLiteral("moveToRecycleBin"));
    m_toRecycleBin->setAccessibleName(QStringLiteral("Move deleted personal files to the Recycle Bin"));
    m_toRecycleBin->setChecked(m_hub->movesToRecycleBin());
    auto *binLabel = new Label(QStringLiteral("Move deleted personal files to the Recycle Bin"), 13, 400,
                               Palette::textMedium, this);
    binRow->addWidget(m_toRecycleBin, 0, Qt::AlignVCenter);
    binRow->addSpacing(10);
    binRow->addWidget(binLabel, 1, Qt::AlignVCenter);
    body()->addLayout(binRow);
    body()->addSpacing(6);

    body()->addWidget(
        new Label(QStringLiteral("Days a project stays active after its sources change (0: none)"), 12, 600,
                  Palette::textSmall, this));
    m_activeDays = new QLineEdit(QString::number(m_hub->activeProjectDays()), this);
    m_activeDays->setObjectName(QStringLiteral("activeProjectDays"));
    // The validator only limits typing. An empty field, or 9999, which has as many digits as 3650,
    // counts as unfinished rather than invalid and can still be entered, so save checks the range
    // again.
    m_activeDays->setValidator(new QIntValidator(0, kMaxActiveDays, m_activeDays));
    body()->addWidget(fieldFrame(m_activeDays, this));
    m_activeDaysError = new Label(QString(), 11, 400, Palette::junk, this);
    m_activeDaysError->setObjectName(QStringLiteral("activeProjectDaysError"));
    m_activeDaysError->hide();
    body()->addWidget(m_activeDaysError);
}

// The field starts empty and masked; the constructor fills it when the store answers. It has no
// error label of its own, as problems with keys are reported in the status line.
QLineEdit *SettingsDialog::addSecret(const QString &secret, const QString &label, const QString &name) {
    body()->addWidget(new Label(label, 12, 600, Palette::textSmall, this));
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    Card *frame = fieldFrame(edit, this);
    auto *reveal = new TextButton(QStringLiteral("Show"), Palette::accentLight, 12, 600, frame);
    reveal->setObjectName(name + QStringLiteral("Reveal"));
    connect(reveal, &QAbstractButton::clicked, this, [edit, reveal] {
        // Read before the change, so one value decides both the new echo mode and the new caption:
        // a masked field becomes readable and its button then says "Hide".
        const bool masked = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setText(masked ? QStringLiteral("Hide") : QStringLiteral("Show"));
    });
    // The cast relies on fieldFrame giving its card a QHBoxLayout; another kind of layout there
    // would break this line.
    static_cast<QHBoxLayout *>(frame->layout())->addWidget(reveal, 0, Qt::AlignVCenter);
    body()->addWidget(frame);
    m_secrets.insert(secret, edit);
    return edit;
}

// isVisible is also false while the dialog itself is not on screen, so the result is then empty
// even if a message has been set.
QString SettingsDialog::statusText() const {
    return m_status->isVisible() ? m_status->text() : QString();
}

// An empty text hides the label, so it leaves no gap in the dialog.
void SettingsDialog::showStatus(const QString &text, bool error) {
    m_status->setText(text);
    m_status->setColor(error ? Palette::junk : Palette::textSmall);
    m_status->setVisible(!text.isEmpty());
}

void SettingsDialog::save() {
    // This also ignores a second press of Save while key writes from the first are still under
    // way.
    if (m_pending > 0)
        return; // the keys have not been read yet; saving now would overwrite them with nothing
    // Nothing is kept unless every address is usable.
    QHash<QString, QString> tidy;
    bool allOk = true;
    for (auto it = m_addresses.cbegin(); it != m_addresses.cend(); ++it) {
        AddressCheck check = checkAddress(it.value()->text());
        // Said here rather than at the first request: an address that plain http would take
        // off this computer with a key is refused (the tunnel back-end always sends one).
        const bool sendsKey = it.key() != SettingKeys::aiBaseUrl || !m_secrets.contains(SecretNames::aiApiKey) ||
                              !m_secrets.value(SecretNames::aiApiKey)->text().trimmed().isEmpty();
        // An empty address skips this test, and so does the installer address. The key is judged
        // by the text now in its field, not by the stored one: with that field blank, sendsKey is
        // false for the AI endpoint, while for the back-end it is true in either case.
        if (check.ok() && !check.address.isEmpty() &&
            (it.key() == SettingKeys::aiBaseUrl || it.key() == SettingKeys::backendBaseUrl))
            check.error = plainHttpRefusal(QUrl(check.address), sendsKey);
        Label *error = m_addressErrors.value(it.key());
        error->setText(check.error);
        error->setVisible(!check.ok());
        // The loop goes on after a failure, so one press of Save marks all the wrong addresses and
        // clears the messages of those put right.
        allOk = allOk && check.ok();
        tidy.insert(it.key(), check.address);
    }
    bool daysOk = false;
    // toInt reports failure for an empty or non-numeric text. The range test then accepts 0 and
    // 3650 and refuses 3651.
    const int days = m_activeDays->text().trimmed().toInt(&daysOk);
    daysOk = daysOk && days >= 0 && days <= kMaxActiveDays;
    m_activeDaysError->setText(
        daysOk ? QString()
               : QStringLiteral("Enter a whole number of days from 0 to %1.").arg(kMaxActiveDays));
    m_activeDaysError->setVisible(!daysOk);
    if (!allOk || !daysOk) {
        showStatus(QStringLiteral("Please correct the marked fields."), true);
        return;
    }
    for (auto it = tidy.cbegin(); it != tidy.cend(); ++it) {
        // The tidied form goes back into the field, so that what is shown matches what was stored
        // if a key error keeps the dialog open.
        m_addresses.value(it.key())->setText(it.value());
        m_hub->db->setSetting(it.key(), it.value());
    }
    m_hub->db->setSetting(SettingKeys::moveToRecycleBin,
                          m_toRecycleBin->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    m_hub->db->setSetting(SettingKeys::activeProjectDays, QString::number(days));

    // Both members are set before the first write starts, because each reply reads them through
    // secretDone.
    m_writeErrors.clear();
    m_closeWhenSettled = true;
    for (auto it = m_secrets.cbegin(); it != m_secrets.cend(); ++it) {
        const QString name = it.key();
        const QString value = it.value()->text().trimmed();
        // m_loaded holds the value last read or successfully written, so an untouched key causes
        // no write. A field that was cleared differs from it and is written as an empty string.
        if (value == m_loaded.value(name))
            continue;
        ++m_pending;
        m_hub->secrets->writeSecret(name, value, this, [this, name, value](const QString &error) {
            // The known value moves on only after success, so a key that failed still counts as
            // changed and the next Save tries it again.
            if (error.isEmpty())
                m_loaded.insert(name, value);
            else
                m_writeErrors << error;
            secretDone();
        });
    }
    // With no key changed, no reply will come to finish the save, so the finishing step is called
    // here; it leaves a count of 0 as it is.
    if (m_pending == 0)
        secretDone();
}

// Ends one read or write. With two due, the first call lowers the count to 1 and returns, and the
// second reaches 0 and goes on. After the opening reads m_closeWhenSettled is still false, so only
// the signal is sent.
void SettingsDialog::secretDone() {
    if (m_pending > 0)
        --m_pending;
    if (m_pending > 0)
        return;
    if (m_closeWhenSettled) {
        // Cleared before the outcome is handled, so that after a failed write the dialog stays
        // open in its ordinary state.
        m_closeWhenSettled = false;
        if (m_writeErrors.isEmpty()) {
            showStatus(QString(), false);
            accept();
        } else {
            // Keys are never written anywhere else, so a store that refuses them means not kept.
            showStatus(QStringLiteral("The addresses were saved, but a key was not: ") +
                           m_writeErrors.first() +
                           QStringLiteral(". Keys are kept only in the system's credential store."),
                       true);
        }
    }
    // Sent after success and failure alike, and on success after accept has been called.
    emit secretsSettled();
}

} // namespace quenra::ui
