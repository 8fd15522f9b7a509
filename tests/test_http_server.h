#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 that plays an outside service inside a test.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace quenra::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    int delayMs = 0;   // wait this long before answering
    QByteArray contentType = "application/json";
    int dribbleMs = 0; // when set, send the body one byte at a time, this far apart
    QByteArray location; // sent as the Location header when set (a redirect)
};

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    // Answers every request with handler's response.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QUrl baseUrl() const;
    const QList<HttpRequest> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    Handler m_handler;
    QList<HttpRequest> m_requests;
};

} // namespace quenra::test
