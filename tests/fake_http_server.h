/*
 * Gives tests a scripted HTTP peer and a record of what was sent to it. Each accepted socket gets
 * its own buffer, which collects bytes until a whole request is there; the request is then parsed,
 * recorded and passed to the handler, and the answer is written at once or from a timer. All of it
 * runs on signals, so the test needs a running event loop. chatAnswer builds a body for a handler
 * to return.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that plays the AI endpoint and the back-end in tests.
// Each request is answered by the handler; answers can be delayed or cut off.

#include "store/clean_record.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace quenra::test {

struct FakeRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0; // answer only after this long
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    // Port 0 lets the system choose a free port, which url() reads back, so servers in parallel
    // tests don't collide.
    explicit FakeHttpServer(Handler handler = {}) : m_handler(std::move(handler)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    // A delayed answer already holds its response, so a new handler affects just the requests that
    // complete after the change.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<FakeRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    void serve(QTcpSocket *socket) {
        // readyRead may deliver a request in several pieces, so the buffer has to outlive one
        // call; the lambda's copy keeps it as long as the connection lasts.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            FakeRequest request;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes. value() gives an empty string where a part is absent.
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                // A line without a name before the colon is skipped, and a repeated header keeps
                // its last value.
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line's \r\n\r\n. With headerEnd at 60 and a length of 20, parsing
            // waits for 84 bytes; the next readyRead starts it again from the kept buffer.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->remove(0, headerEnd + 4 + length);
            // Recorded before the handler runs, so requests() already includes the one being
            // answered.
            m_requests.push_back(request);
            const FakeResponse response = m_handler ? m_handler(request) : FakeResponse{404, {}};
            // The client may hang up during the delay, and the socket then deletes itself; the
            // guard turns null instead of dangling.
            QPointer<QTcpSocket> guard(socket);
            const auto answer = [guard, response] {
                if (!guard)
                    return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
                out += "Content-Type: " + response.contentType + "\r\n";
                out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                out += "Connection: close\r\n\r\n";
                out += response.body;
                guard->write(out);
                // Pending bytes are still sent before the socket closes, so the answer arrives
                // whole.
                guard->disconnectFromHost();
            };
            if (response.delayMs > 0)
                QTimer::singleShot(response.delayMs, socket, answer);
            else
                answer();
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<FakeRequest> m_requests;
};

// A chat-completions answer whose message content is the given text.
inline QByteArray chatAnswer(const QString &content) {
    // The text ends up at choices[0].message.content.
    Json message = Json::object();
    message["role"] = "assistant";
    message["content"] = toStd(content);
    Json choice = Json::object();
    choice["message"] = std::move(message);
    Json doc = Json::object();
    doc["choices"] = Json::array({std::move(choice)});
    return QByteArray::fromStdString(doc.dump());
}

} // namespace quenra::test
