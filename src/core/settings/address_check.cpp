/*
 * Turns typed text into either a tidied base address or one error message. The text is trimmed
 * first, then a chain of tests stops at the first that fails, so address is filled only when all
 * have passed.
 */
#include "settings/address_check.h"

#include <QUrl>

namespace quenra {

AddressCheck checkAddress(const QString &text) {
    AddressCheck check;
    QString address = text.trimmed();
    while (address.endsWith(u'/'))
        address.chop(1);
    // Both members stay empty here, so ok() is true without an address; a caller that needs one
    // must test address as well.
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

} // namespace quenra
