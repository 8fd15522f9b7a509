#pragma once

#include <QString>
#include <QUrl>

namespace quenra {

// An outside service's base address as the user typed it, checked and tidied.
struct AddressCheck {
    QString address; // trimmed, without trailing slashes; empty when unset
    QString error;   // why the text is not a usable address; empty when it is
    bool ok() const { return error.isEmpty(); }
};

// Accepts an empty text (no address) or an http or https address with a host and no query
// or fragment, since request paths are appended to it.
AddressCheck checkAddress(const QString &text);

// Whether host names this machine: "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString &host);
// Whether host is an address of a private network (10/8, 172.16/12, 192.168/16, 169.254/16,
// fc00::/7, fe80::/10); names are not looked up.
bool isPrivateNetworkHost(const QString &host);

// Why a request to address must not go over plain http, or an empty text when it may: https
// always may; http to this machine may; http to a private-network address only when nothing
// secret travels with it (no key).
QString plainHttpRefusal(const QUrl &address, bool carriesSecret);

} // namespace quenra
