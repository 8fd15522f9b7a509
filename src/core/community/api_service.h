#pragma once

#include "community/community_path.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace quenra {

namespace net {
class JsonHttp;
}

// Client of the back-end's shared-locations resource. Requests run on the GUI thread; each
// operation answers through its callback exactly once and never fails outward.
class ApiService {
public:
    // Answers arrive on context's thread, and only while it lives.
    ApiService(net::JsonHttp *http, QObject *context);

    void setBaseUrl(const QString &base) { m_base = base; }
    const QString &baseUrl() const { return m_base; }
    bool isConfigured() const { return !m_base.trimmed().isEmpty(); }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // true when the back-end accepted the list (status 200 or 201); false without a request
    // for an empty list.
    void uploadPaths(const QStringList &paths, std::function<void(bool)> done);
    // The shared locations; empty on any failure, including a member of the wrong type.
    void downloadPaths(std::function<void(QList<CommunityPath>)> done);

    // The locations of a download answer; throws on anything malformed.
    static QList<CommunityPath> parsePaths(const QByteArray &body);

private:
    QUrl pathsUrl() const; // empty when no usable base address is set
    net::JsonHttp *m_http;
    QObject *m_context;
    QString m_base;
    int m_timeoutMs = 30000;
};

} // namespace quenra
