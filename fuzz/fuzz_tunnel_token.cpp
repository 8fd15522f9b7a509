// The token check: whatever it accepts can be neither an option nor a piece of shell.
#include "settings/address_check.h"
#include "tunnel/tunnel_checks.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace quenra;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (tunnelTokenProblem(text).isEmpty()) {
        if (text.isEmpty() || text.size() > kMaxTunnelTokenLength || text.startsWith(u'-'))
            std::abort();
        for (const QChar c : text) {
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u'.' && c != u'=')
                std::abort();
        }
    }
    // Opened in the browser: https, or http on this computer, and nothing else.
    if (browserAddressProblem(text).isEmpty()) {
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (scheme != u"https" && !(scheme == u"http" && isLoopbackHost(url.host())))
            std::abort();
    }
    static_cast<void>(plainHttpRefusal(QUrl(text), size % 2 == 0));
    return 0;
}
