#pragma once

#include "screens/tunnel/tunnel_screen_state.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace quenra::ui {

class TunnelClient;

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
    QWidget *_buildGuide();

    TunnelClient *m_client;
    TunnelScreenState m_state;
    // The inputs keep their text across redraws, so they live outside the page.
    QLineEdit *m_subdomain;
    QLineEdit *m_port;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    bool m_redrawPending = false;
    QString m_focusName; // the control that had focus when the page was last made anew
    void restoreFocus();
};

} // namespace quenra::ui
