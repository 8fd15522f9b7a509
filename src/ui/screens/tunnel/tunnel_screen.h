#pragma once

#include "tunnel/tunnel_url.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace quenra::ui {

class TunnelClient;

// What the tunnel page shows; loaded afresh from the back-end each time the screen opens.
struct TunnelScreenState {
    bool loading = false;
    bool registering = false;
    bool creating = false;
    std::optional<QString> error;
    bool registered = false;
    QString tunnelStatus = QStringLiteral("unknown");
    std::optional<QString> tunnelToken;
    std::optional<QString> tunnelId;
    QList<TunnelUrl> urls;
    int maxUrls = 2;
    QString domain;
    std::optional<bool> cloudflaredInstalled;
    QString serviceType = QStringLiteral("http");

    bool healthy() const { return tunnelStatus == QLatin1String("healthy"); }
};

// Guides the user from registering this device to managing its public addresses.
class TunnelScreen : public QWidget {
    Q_OBJECT
public:
    explicit TunnelScreen(TunnelClient *client, QWidget *parent = nullptr);

    const TunnelScreenState &state() const { return m_state; }
    // True between a change of state and the redraw it asks for.
    bool redrawPending() const { return m_redrawPending; }
    // The text the error box shows for a failure.
    static QString errorText(const QString &error);
    // The command that connects this device, as shown and copied.
    QString connectionCommand() const;

    void _loadStatus();
    void _register();
    void _installService();
    void _createUrl();
    void _deleteUrl(qint64 id);
    void _confirmDelete(const TunnelUrl &address);

private:
    void changed();
    void rebuild();
    void setError(const QString &error);

    QWidget *_buildHeader();
    QWidget *_buildError();
    QWidget *_buildSetupWizard();
    QWidget *_stepRow(int number, const QString &text);
    QWidget *_buildStatusCard();
    QWidget *_buildActivationGuide();
    QWidget *_guideStep(int number, const QString &title, const QString &text, bool done);
    QWidget *_guideConnector();
    QWidget *_guideActionBtn(const QString &label, const QString &icon, const QColor &color,
                             const QString &name, std::function<void()> onTap);
    QWidget *_buildUrlForm();
    QWidget *_buildUrlList();
    QWidget *_buildUrlRow(const TunnelUrl &address);
    QWidget *busyButton(const QString &label, const QString &icon, const QString &name, bool busy,
                        std::function<void()> onTap);

    TunnelClient *m_client;
    TunnelScreenState m_state;
    // The inputs keep their text across redraws, so they live outside the page.
    QLineEdit *m_subdomain;
    QLineEdit *m_port;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    bool m_redrawPending = false;
};

} // namespace quenra::ui
