/*
 * Judges an outside service's address by its text alone, with no name lookup. checkAddress tidies
 * typed text and returns either a usable address or an error text. plainHttpRefusal takes a parsed
 * URL and sorts its host with the two host tests to decide whether http may be used.
 */
#include "settings/address_check.h"

#include <QHostAddress>
#include <QUrl>

namespace quenra {

AddressCheck checkAddress(const QString &text) {
    AddressCheck check;
    QString address = text.trimmed();
    while (address.endsWith(u'/'))
        address.chop(1);
    if (address.isEmpty())
        return check;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || address.contains(u' '))
        check.error = QStringLiteral("Not a valid address.");
    else if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        check.error = QStringLiteral("The address must start with http:// or https://.");
    else if (url.host().isEmpty())
        check.error = QStringLiteral("The address has no host.");
    else if (url.hasQuery() || url.hasFragment())
        check.error = QStringLiteral("The address must not contain a query or fragment.");
    else
        check.address = address;
    return check;
}

bool isLoopbackHost(const QString &host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // A name does not parse as an address and leaves this null, so the answer is false even for a
    // name that resolves to this machine.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isPrivateNetworkHost(const QString &host) {
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    for (const char *range : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16", "fc00::/7",
                              "fe80::/10"}) {
        if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(range))))
            return true;
    }
    return false;
}

QString plainHttpRefusal(const QUrl &address, bool carriesSecret) {
    if (address.scheme().compare(u"http", Qt::CaseInsensitive) != 0)
        return {};
    const QString host = address.host();
    if (isLoopbackHost(host))
        return {};
    if (isPrivateNetworkHost(host))
        return carriesSecret ? QStringLiteral("An http address on your network is refused while an API key is "
                                              "set: the key would travel unencrypted. Use https.")
                             : QString();
    return QStringLiteral("Plain http is allowed only to this computer (localhost): use https.");
}

} // namespace quenra
