/*
 * Sends one request asynchronously and turns its outcome into a single HttpReply for the callback.
 * Body bytes gather in a buffer shared by the reply's signal handlers, and a shared flag records
 * that the size cap was passed. Whichever way the exchange ends, the finished handler decides
 * between error and response and hands over the result.
 */
#include "net/http_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace quenra {

HttpClient::HttpClient(QObject *parent) : QObject(parent) {}

QUrl HttpClient::endpoint(const QString &base, const QString &path) {
    QString text = base.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    return QUrl(text + path, QUrl::StrictMode);
}

void HttpClient::send(const Request &request, std::function<void(HttpReply)> done) {
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (request.url.scheme() != u"http" && request.url.scheme() != u"https")) {
        HttpReply reply;
        reply.error = QStringLiteral("invalid address: %1").arg(request.url.toString());
        // Here done runs before send returns, so callers must not count on it coming later.
        done(std::move(reply));
        return;
    }
    QNetworkRequest req(request.url);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setTransferTimeout(request.timeoutMs);
    // Redirects are answered as they are: a key must not follow one to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = m_manager.sendCustomRequest(req, request.method, request.body);
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    // The flag is set before abort() because abort() emits finished, whose handler reads it.
    const auto over = [reply, tooLarge](qint64 bytes) {
        if (bytes <= kMaxBodyBytes)
            return false;
        *tooLarge = true;
        reply->abort();
        return true;
    };
    // A declared length over the cap ends the transfer before the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, over] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            over(length.toLongLong());
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, over] {
        // Counts the waiting bytes before copying them, so the buffer never grows past the cap.
        if (over(body->size() + reply->bytesAvailable()))
            return;
        body->append(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, tooLarge, over, done] {
        reply->deleteLater();
        HttpReply out;
        if (!*tooLarge && !over(body->size() + reply->bytesAvailable()))
            body->append(reply->readAll());
        if (*tooLarge) {
            out.error = QStringLiteral("the response is larger than 1 MiB");
            done(std::move(out));
            return;
        }
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Errors below 200 are of the connection (or a timeout), not an HTTP status.
        const int code = int(reply->error());
        // A 404 carries an error code above 200 and passes as a response with its body; a
        // connection lost after a 200 status arrived is still reported as an error, with status 0.
        if (out.status == 0 || (code > 0 && code < 200)) {
            out.status = 0;
            // Size aborts have returned above, so a cancellation here is the transfer timeout.
            out.error = reply->error() == QNetworkReply::OperationCanceledError
                            ? QStringLiteral("no answer in time")
                            : reply->errorString();
            done(std::move(out));
            return;
        }
        out.body = std::move(*body);
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        done(std::move(out));
    });
}

} // namespace quenra
