#pragma once

#include "kit/dark_dialog.h"

#include <QHash>

class QLineEdit;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class Label;
class ToggleSwitch;

// The outside services' addresses and the cleaning choices, kept as settings in the data store,
// and the AI key and account key, kept only in the credential store and shown masked until
// revealed.
class SettingsDialog : public DarkDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(AppProvider *hub, QWidget *parent = nullptr);

    // Checks and stores everything; closes when all of it was kept.
    void save();
    QString statusText() const;

signals:
    // Every asked-for secret has answered (read on opening, or written on saving).
    void secretsSettled();

private:
    QLineEdit *addAddress(const QString &key, const QString &label, const QString &name);
    QLineEdit *addSecret(const QString &secret, const QString &label, const QString &name);
    void addCleaningChoices();
    void showStatus(const QString &text, bool error);
    void secretDone();

    AppProvider *m_hub;
    QHash<QString, QLineEdit *> m_addresses; // setting key -> field
    QHash<QString, Label *> m_addressErrors;
    QHash<QString, QLineEdit *> m_secrets; // secret name -> field
    QHash<QString, QString> m_loaded;      // secret name -> value as read
    QStringList m_writeErrors;
    static constexpr int kMaxActiveDays = 3650;
    ToggleSwitch *m_toRecycleBin;
    QLineEdit *m_activeDays;
    Label *m_activeDaysError;
    Label *m_status;
    int m_pending = 0;
    bool m_closeWhenSettled = false;
};

} // namespace quenra::ui
