#pragma once

#include "screens/tunnel/tunnel_screen_state.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace quenra::ui {

// The form that adds a public address and the list of the addresses the device has, each with
// copy, open and delete.
class UrlSection : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> create;
        std::function<void(const QString &serviceType)> chooseServiceType;
        std::function<void(const TunnelUrl &address)> remove;
    };

    // The inputs belong to the caller and keep their text across sections: while there is room
    // for another address the section shows them as its children, so the caller takes them back
    // before the section goes.
    UrlSection(const TunnelScreenState &state, QLineEdit *subdomain, QLineEdit *port, Actions actions,
               QWidget *parent = nullptr);

private:
    QWidget *buildForm(const TunnelScreenState &state, QLineEdit *subdomain, QLineEdit *port);
    QWidget *buildList(const QList<TunnelUrl> &urls);
    QWidget *buildRow(const TunnelUrl &address);

    Actions m_actions;
};

} // namespace quenra::ui
