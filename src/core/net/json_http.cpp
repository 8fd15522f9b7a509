/*
 * Sends a request through the shared network manager and delivers the outcome as a future.
 * Handlers on the reply gather the body, enforce the size limit and run a deadline; both limits
 * end the request with abort(), after leaving a mark that tells the finished handler which one
 * struck. That handler alone completes the promise, so failures arrive as an error text in the
 * result, not as an exception.
 */
#include "net/json_http.h"

#include "store/json_parse.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace quenra::net {

namespace {
const char *const kTimedOut = "quenraTimedOut";
} // namespace

Json HttpReply::json() const {
    return parseJson(body).value;
}

QFuture<HttpReply> JsonHttp::send(const QByteArray &verb, const QUrl &url, const std::optional<Json> &body,
                                  int timeoutMs, qint64 maxBodyBytes, const RequestExtras &extras) {
    // QPromise can only be moved, so it is shared to let the handler hold it after send returns.
    auto promise = std::make_shared<QPromise<HttpReply>>();
    promise->start();
    QFuture<HttpReply> future = promise->future();

    QNetworkRequest request(url);
    if (extras.jsonContentType)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         extras.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                : QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : extras.headers)
        request.setRawHeader(name, value);
    // With no body value the payload stays empty; a JSON null is still sent as the text "null".
    QByteArray payload;
    if (body) {
        // The replace handler swaps invalid UTF-8 for the replacement character; the default one
        // would throw.
        const std::string text = body->dump(-1, ' ', false, Json::error_handler_t::replace);
        payload = QByteArray(text.data(), qsizetype(text.size()));
    }
    QNetworkReply *reply = m_manager->sendCustomRequest(request, verb, payload);

    auto received = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    // A limit on the whole exchange, not on silence: a server that sends a byte now and then
    // must not hold the request open past it.
    if (timeoutMs > 0) {
        // As a child of the reply, the timer goes away with it and cannot fire on a deleted reply.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
            // Must precede abort(), which emits finished; otherwise the time-out would not be
            // recognised there.
            reply->setProperty(kTimedOut, true);
            reply->abort();
        });
        deadline->start(timeoutMs);
    }
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, received, tooLarge, maxBodyBytes] {
        received->append(reply->readAll());
        // A body of exactly maxBodyBytes is accepted; one byte more aborts.
        if (received->size() > maxBodyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, received, tooLarge, promise, maxBodyBytes] {
            HttpReply result;
            // An aborted reply is closed, and reading from it would only raise a warning.
            if (!*tooLarge && reply->isOpen())
                received->append(reply->readAll());
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (*tooLarge) {
                result.error = QStringLiteral("The response is larger than %1 bytes").arg(maxBodyBytes);
            } else if (reply->property(kTimedOut).toBool()) {
                result.error = QStringLiteral("The request timed out");
            } else if (result.status == 0 && reply->error() != QNetworkReply::NoError) {
                // Used only when no status came: a 404 also sets a reply error, but it keeps its
                // status and body for the caller to judge.
                result.error = reply->errorString();
            }
            if (result.error.isEmpty()) {
                result.body = std::move(*received);
                result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            } else
                result.status = 0;
            promise->addResult(result);
            promise->finish();
            reply->deleteLater();
        });
    return future;
}

QString JsonHttp::normaliseBaseUrl(const QString &text, QString *error) {
    QString trimmed = text.trimmed();
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    const bool ok =
        url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
        !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
    if (!ok) {
        if (error)
            *error =
                QStringLiteral("Enter an http or https address with a host, such as https://example.com");
        return {};
    }
    return trimmed;
}

} // namespace quenra::net
