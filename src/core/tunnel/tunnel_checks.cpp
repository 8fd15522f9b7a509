#include "tunnel/tunnel_checks.h"

#include "settings/address_check.h"

#include <QUrl>

namespace quenra {

QString tunnelTokenProblem(const QString &token) {
    if (token.isEmpty())
        return QStringLiteral("it is empty");
    if (token.size() > kMaxTunnelTokenLength)
        return QStringLiteral("it is longer than %1 characters").arg(kMaxTunnelTokenLength);
    if (token.startsWith(u'-'))
        return QStringLiteral("it starts with '-'");
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                             u == u'-' || u == u'_' || u == u'.' || u == u'=';
        if (!allowed)
            return QStringLiteral("it holds characters a cloudflared token never has");
    }
    return {};
}

QString refusedTokenText(const QString &problem) {
    return QStringLiteral("The server sent a tunnel token that is not a cloudflared token (%1); it was not "
                          "shown or used. Ask the server's operator.")
        .arg(problem);
}

QString browserAddressProblem(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Not opened: the address is not a valid web address.");
    if (scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host())))
        return {};
    return QStringLiteral("Not opened: only https addresses (or http on this computer) are opened.");
}

} // namespace quenra
