/*
 * Sends location lists to the back-end and fetches the shared ones over one HTTP resource, turning
 * failures into false or an empty list. Both operations build their address first and answer at
 * once when it is unusable; otherwise the answer comes from the reply's continuation. A download's
 * body goes through a strict parser that throws, and the continuation catches this.
 */
#include "community/api_service.h"

#include "net/json_http.h"
#include "store/clean_record.h"
#include "store/json_parse.h"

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

// An empty QUrl stands for a base address that cannot be used; both operations test for it before
// they send.
QUrl ApiService::pathsUrl() const {
    const QString base = net::JsonHttp::normaliseBaseUrl(m_base, nullptr);
    return base.isEmpty() ? QUrl() : QUrl(base + kPathsResource);
}

void ApiService::uploadPaths(const QStringList &paths, std::function<void(bool)> done) {
    const QUrl url = pathsUrl();
    // Here done runs before uploadPaths returns, so a caller must be ready for its callback during
    // the call itself.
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
    net::RequestExtras bare;
    bare.jsonContentType = false; // the download sends no headers
    m_http->send("GET", url, std::nullopt, m_timeoutMs, net::JsonHttp::kDefaultMaxBody, bare)
        .then(m_context, [done](const net::HttpReply &reply) {
            if (!reply.error.isEmpty() || reply.status != 200) {
                done({});
                return;
            }
            // parsePaths throws on a malformed body, and no exception may leave the continuation,
            // so it becomes an empty list here.
            try {
                done(parsePaths(reply.body));
            } catch (const std::exception &) {
                done({});
            }
        });
}

QList<CommunityPath> ApiService::parsePaths(const QByteArray &body) {
    const Json doc = parseJsonOrThrow(body);
    require(doc.is_object(), "not an object");
    QList<CommunityPath> out;
    const Json *paths = presentMember(doc, "paths");
    if (!paths)
        return out;
    require(paths->is_array(), "\"paths\" is not an array");
    for (const Json &element : *paths) {
        require(element.is_object(), "an element is not an object");
        // The name and category are checked although they are not kept: one element with a number
        // as its name makes the whole answer fail.
        for (const char *key : {"path", "name", "category"}) {
            const Json *member = presentMember(element, key);
            require(!member || member->is_string(), "a member is not text");
        }
        const Json *votes = presentMember(element, "votes");
        require(!votes || votes->is_number_integer(), "\"votes\" is not an integer");
        const Json *path = presentMember(element, "path");
        // An element without a path still yields an entry, with empty text.
        out.push_back({path ? toQString(*path) : QString()});
    }
    return out;
}

} // namespace quenra
