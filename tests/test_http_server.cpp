/*
 * Plays an HTTP service inside a test, driven by Qt signals on the event loop. Each connection
 * gathers its bytes in a buffer of its own until the head and the announced body are complete. The
 * parsed request is then recorded and passed to the handler, whose response goes out at once,
 * after a delay or byte by byte. The server closes the connection after answering.
 */
#include "test_http_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace quenra::test {

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent) {
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto *buffer = new QByteArray;
            // The buffer must outlive this lambda, as later readyRead calls append to it, so it is
            // freed with its socket.
            connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                // TCP may deliver a request in pieces: what has arrived stays in the buffer, and
                // the next readyRead parses it again from the start.
                if (headerEnd < 0)
                    return;
                HttpRequest request;
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                const qsizetype length = request.headers.value("content-length", "0").toLongLong();
                // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a length of 10,
                // parsing waits for 74 bytes.
                if (buffer->size() < headerEnd + 4 + length)
                    return;
                request.body = buffer->mid(headerEnd + 4, length);
                buffer->clear();
                m_requests.append(request);
                const HttpResponse response = m_handler ? m_handler(request) : HttpResponse{404, {}};
                // Captures the response by value, because a delayed answer runs after this handler
                // has returned.
                auto answer = [socket, response] {
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n" +
                                     "Content-Type: " + response.contentType + "\r\nConnection: close\r\n" +
                                     (response.location.isEmpty() ? QByteArray()
                                                                  : "Location: " + response.location + "\r\n") +
                                     "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" +
                                     response.body;
                    if (response.dribbleMs <= 0) {
                        socket->write(out);
                        socket->disconnectFromHost();
                        return;
                    }
                    // The head at once, then the body a byte at a time: the client sees steady
                    // progress and never an idle connection.
                    const qsizetype head = out.size() - response.body.size();
                    socket->write(out.left(head));
                    auto *timer = new QTimer(socket);
                    // Offset of the next byte, shared between ticks: with a head of 100 and a body
                    // of 3, it sends bytes 100 to 102 and stops at 103.
                    auto sent = std::make_shared<qsizetype>(head);
                    connect(timer, &QTimer::timeout, socket, [socket, timer, out, sent] {
                        socket->write(out.mid((*sent)++, 1));
                        if (*sent == out.size()) {
                            timer->stop();
                            socket->disconnectFromHost();
                        }
                    });
                    timer->start(response.dribbleMs);
                };
                // With the socket as context, a delayed answer is dropped if the socket is
                // destroyed first.
                if (response.delayMs > 0)
                    QTimer::singleShot(response.delayMs, socket, answer);
                else
                    answer();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl TestHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

} // namespace quenra::test
