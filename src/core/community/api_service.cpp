#include "community/api_service.h"

#include "net/json_http.h"
#include "store/clean_record.h"

#include <stdexcept>

namespace quenra {

namespace {

const QString kPathsResource = QStringLiteral("/api/paths");

void require(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

ApiService::ApiService(net::JsonHttp *http, QObject *context) : m_http(http), m_context(context) {}

QUrl ApiService::pathsUrl() const {
    const QString base = net::JsonHttp::normaliseBaseUrl(m_base, nullptr);
    return base.isEmpty() ? QUrl() : QUrl(base + kPathsResource);
}

void ApiService::uploadPaths(const QStringList &paths, std::function<void(bool)> done) {
    const QUrl url = pathsUrl();
    if (paths.isEmpty() || url.isEmpty()) {
        done(false);
        return;
    }
    Json list = Json::array();
    for (const QString &p : paths)
        list.push_back(toStd(p));
    Json body = Json::object();
    body["paths"] = std::move(list);
    m_http->send("POST", url, body, m_timeoutMs).then(m_context, [done](const net::HttpReply &reply) {
        done(reply.error.isEmpty() && (reply.status == 200 || reply.status == 201));
    });
}

void ApiService::downloadPaths(std::function<void(QList<CommunityPath>)> done) {
    const QUrl url = pathsUrl();
    if (url.isEmpty()) {
        done({});
        return;
    }
    m_http->send("GET", url, std::nullopt, m_timeoutMs).then(m_context, [done](const net::HttpReply &reply) {
        if (!reply.error.isEmpty() || reply.status != 200) {
            done({});
            return;
        }
        try {
            done(parsePaths(reply.body));
        } catch (const std::exception &) {
            done({});
        }
    });
}

QList<CommunityPath> ApiService::parsePaths(const QByteArray &body) {
    const Json doc = Json::parse(body.toStdString());
    require(doc.is_object(), "not an object");
    QList<CommunityPath> out;
    const auto paths = doc.find("paths");
    if (paths == doc.end())
        return out;
    require(paths->is_array(), "\"paths\" is not an array");
    for (const Json &element : *paths) {
        require(element.is_object(), "an element is not an object");
        for (const char *key : {"path", "name", "category"}) {
            const auto it = element.find(key);
            require(it == element.end() || it->is_string(), "a member is not text");
        }
        const auto votes = element.find("votes");
        require(votes == element.end() || votes->is_number_integer(), "\"votes\" is not an integer");
        out.push_back({toQString(element.value("path", Json("")))});
    }
    return out;
}

} // namespace quenra
