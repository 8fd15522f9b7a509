#pragma once

#include "store/clean_record.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace quenra::net {

struct HttpReply {
    int status = 0;     // HTTP status; 0 when no answer came
    QByteArray body;
    QByteArray contentType; // as the answer declared it, for its character set
    QString error;      // network failure, time-out or an oversized body; empty otherwise

    // The body as a JSON value; discarded when it is not JSON.
    Json json() const;
};

struct RequestExtras {
    QList<QPair<QByteArray, QByteArray>> headers; // sent besides the content type
    bool followRedirects = true; // false where a key travels: it must not follow a redirect
    bool jsonContentType = true; // false for a request that must carry no headers at all
};

// JSON requests over the one QNetworkAccessManager of the GUI thread. Each request carries
// "Content-Type: application/json" unless told otherwise; every request ends timeoutMs after it
// was sent (none when 0 or less), whatever arrives meanwhile, and refuses a body larger than
// maxBodyBytes.
class JsonHttp {
public:
    static constexpr qint64 kDefaultMaxBody = 1 << 20;

    explicit JsonHttp(QNetworkAccessManager *manager) : m_manager(manager) {}

    using Extras = RequestExtras;

    QFuture<HttpReply> send(const QByteArray &verb, const QUrl &url, const std::optional<Json> &body,
                            int timeoutMs, qint64 maxBodyBytes = kDefaultMaxBody,
                            const Extras &extras = {});

    // "scheme://host[:port][/path]" without a trailing slash, or an error text.
    static QString normaliseBaseUrl(const QString &text, QString *error);

private:
    QNetworkAccessManager *m_manager;
};

} // namespace quenra::net
