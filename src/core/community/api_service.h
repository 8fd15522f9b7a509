#pragma once

#include "community/community_path.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quenra {

class HttpClient;

// Client of the back-end's shared-locations resource. Requests run on the GUI thread; each
// operation answers through its callback exactly once and never fails outward.
class ApiService {
public:
    explicit ApiService(HttpClient *http);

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
    HttpClient *m_http;
    QString m_base;
    int m_timeoutMs = 30000;
};

} // namespace quenra
