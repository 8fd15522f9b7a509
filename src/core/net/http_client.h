#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace quenra {

// What came back from one request. A response with any status is a response; error is set
// only when there was none to read (no connection, timeout, a body over the size limit).
struct HttpReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The one network access of the process: JSON requests to the AI endpoint and the back-end,
// on the GUI thread, each with a time limit and a cap on the body it will read.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    explicit HttpClient(QObject *parent = nullptr);

    struct Request {
        QByteArray method = "GET";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int timeoutMs = 30000;
    };
    // done runs on this object's thread once, whatever happens.
    void send(const Request &request, std::function<void(HttpReply)> done);

    // Joins a base address typed by the user and a path such as "/api/paths".
    static QUrl endpoint(const QString &base, const QString &path);

private:
    QNetworkAccessManager m_manager;
};

} // namespace quenra
