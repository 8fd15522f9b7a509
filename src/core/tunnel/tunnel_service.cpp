#include "tunnel/tunnel_service.h"

#include "platform/process_runner.h"
#include "settings/address_check.h"
#include "tunnel/tunnel_checks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSysInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quenra {

namespace {

// Returns the first variable that is set and not empty, so the order of the names is their
// priority. An empty variable counts as unset.
QString firstSet(std::initializer_list<const char *> names, const QString &fallback) {
    for (const char *name : names) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return fallback;
}

// Every request carries the account key, which must not follow a redirect to another host.
net::RequestExtras keyed() {
    net::RequestExtras extras;
    extras.followRedirects = false;
    return extras;
}

// Gives an early failure the same shape as a sent request, so callers handle both through the
// future.
template <class T>
QFuture<TunnelResult<T>> failed(const QString &message) {
    TunnelResult<T> result;
    result.error = message;
    return QtFuture::makeReadyFuture(result);
}

// The back-end's "error" text when the body carries one, else the fixed text.
QString errorFrom(const net::HttpReply &reply, const QString &fallback) {
    // The reply's own error wins; the body is looked at only when that is empty.
    if (!reply.error.isEmpty())
        return reply.error;
    const Json body = reply.json();
    if (body.is_object()) {
        const auto it = body.find("error");
        // An empty "error" text is passed over in favour of the fallback, since an empty message
        // would make the result look successful.
        if (it != body.end() && it->is_string() && !it->get<std::string>().empty())
            return QString::fromStdString(it->get<std::string>());
    }
    return fallback;
}

} // namespace

TunnelService::TunnelService(QNetworkAccessManager *manager, TextSource baseUrl, TextSource accountKey,
                             QObject *parent)
    : QObject(parent), m_http(manager), m_baseUrl(std::move(baseUrl)), m_accountKey(std::move(accountKey)) {}

// The same machine and user names give the same id at each start, so nothing has to be stored. For
// COMPUTERNAME=PC1 and USERNAME=sam the hashed text is "PC1|sam|windows"; its SHA-256 has 64 hex
// digits, of which the first 32 are kept. Any change to this text gives existing devices a new id.
QString TunnelService::computeDeviceId() {
    const QString text = firstSet({"COMPUTERNAME", "HOSTNAME"}, QStringLiteral("unknown")) + u'|' +
                         firstSet({"USERNAME", "USER"}, QStringLiteral("unknown")) + QStringLiteral("|windows");
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex())
        .left(32);
}

// Gives "PC1 (sam)" for the same names. Unlike the id, it does not look at HOSTNAME or USER.
QString TunnelService::computeDeviceName() {
    return firstSet({"COMPUTERNAME"}, QStringLiteral("PC")) + QStringLiteral(" (") +
           firstSet({"USERNAME"}, QStringLiteral("user")) + u')';
}

const QString &TunnelService::deviceId() {
    // Empty can mean "not computed yet" because the computed id has 32 characters. The cache is
    // filled without a lock, so calls must not come from several threads at once.
    if (m_deviceId.isEmpty())
        m_deviceId = computeDeviceId();
    return m_deviceId;
}

const QString &TunnelService::deviceName() {
    if (m_deviceName.isEmpty())
        m_deviceName = computeDeviceName();
    return m_deviceName;
}

QUrl TunnelService::endpoint(const QString &path, QString *error) const {
    const QString base = net::JsonHttp::normaliseBaseUrl(m_baseUrl ? m_baseUrl() : QString(), nullptr);
    if (base.isEmpty()) {
        *error = notConfiguredText();
        return {};
    }
    const QUrl url(base + path);
    // Every request carries the account key.
    *error = plainHttpRefusal(url, true);
    return error->isEmpty() ? url : QUrl();
}

// Runs on a pool thread because runProcess() returns only once the program has ended or the time
// limit is reached.
QFuture<bool> TunnelService::isCloudflaredInstalled() {
    return QtConcurrent::run([] {
        return platform::runProcess(QStringLiteral("cloudflared"), {QStringLiteral("--version")}, {},
                                    platform::kShortToolTimeoutMs)
            .ok();
    });
}

QFuture<TunnelResult<QString>> TunnelService::installService(const QString &token) {
    if (const QString problem = tunnelTokenProblem(token); !problem.isEmpty())
        return failed<QString>(refusedTokenText(problem));
    // The token is its own argument: no shell ever sees it.
    return QtConcurrent::run([token] {
        // Installing a service takes seconds; one that hangs for minutes is not coming back.
        const platform::ProcessResult run =
            platform::runProcess(QStringLiteral("cloudflared"),
                                 {QStringLiteral("service"), QStringLiteral("install"), token}, {}, 120000);
        TunnelResult<QString> result;
        if (run.ok()) {
            result.value = run.out;
        } else if (run.err.contains(QLatin1String("already exists"))) {
            result.value = QStringLiteral("Service already installed");
        } else {
            const QString err = run.err.trimmed().isEmpty() ? run.error : run.err.trimmed();
            result.error = err.isEmpty() ? QStringLiteral("Failed to install cloudflared service") : err;
        }
        return result;
    });
}

QFuture<TunnelResult<TunnelStatus>> TunnelService::getStatus() {
    QString error;
    QUrl url = endpoint(QStringLiteral("/api/tunnel/status"), &error);
    if (!error.isEmpty())
        return failed<TunnelStatus>(error);
    // Written out rather than through QUrlQuery, which drops the "=" of an empty value.
    url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(m_accountKey())) +
                     QStringLiteral("&deviceId=") + QString::fromLatin1(QUrl::toPercentEncoding(deviceId())),
                 QUrl::StrictMode);
    return m_http.send("GET", url, std::nullopt, m_statusTimeoutMs, net::JsonHttp::kDefaultMaxBody, keyed()).then(this, [](const net::HttpReply &reply) {
        TunnelResult<TunnelStatus> result;
        if (!reply.error.isEmpty()) {
            result.error = reply.error;
        } else if (reply.status != 200) {
            result.error = QStringLiteral("Failed to get tunnel status");
        } else if (auto status = TunnelStatus::fromJson(reply.json(), &result.error)) {
            result.value = *status;
        }
        return result;
    });
}

QFuture<TunnelResult<Json>> TunnelService::registerDevice() {
    QString error;
    const QUrl url = endpoint(QStringLiteral("/api/tunnel/register"), &error);
    if (!error.isEmpty())
        return failed<Json>(error);
    Json body = Json::object();
    body["key"] = toStd(m_accountKey());
    body["deviceId"] = toStd(deviceId());
    body["deviceName"] = toStd(deviceName());
    body["osInfo"] = toStd(QStringLiteral("windows ") + QSysInfo::prettyProductName());
    return m_http.send("POST", url, body, m_requestTimeoutMs, net::JsonHttp::kDefaultMaxBody, keyed()).then(this, [](const net::HttpReply &reply) {
        TunnelResult<Json> result;
        const Json doc = reply.json();
        if (reply.status == 200 && reply.error.isEmpty()) {
            if (doc.is_object())
                result.value = doc;
            else
                result.error = QStringLiteral("The registration answer is not a JSON object");
        } else {
            result.error = errorFrom(reply, QStringLiteral("Registration failed"));
        }
        return result;
    });
}

QFuture<TunnelResult<TunnelUrl>> TunnelService::createUrl(int port, const QString &serviceType,
                                                          const QString &subdomain) {
    QString error;
    const QUrl url = endpoint(QStringLiteral("/api/tunnel/url/create"), &error);
    if (!error.isEmpty())
        return failed<TunnelUrl>(error);
    Json body = Json::object();
    body["key"] = toStd(m_accountKey());
    body["deviceId"] = toStd(deviceId());
    body["subdomain"] = toStd(subdomain);
    body["port"] = port;
    body["serviceType"] = toStd(serviceType);
    return m_http.send("POST", url, body, m_requestTimeoutMs, net::JsonHttp::kDefaultMaxBody, keyed()).then(this, [serviceType](const net::HttpReply &reply) {
        TunnelResult<TunnelUrl> result;
        if (reply.status != 200 || !reply.error.isEmpty()) {
            result.error = errorFrom(reply, QStringLiteral("Failed to create URL"));
            return result;
        }
        const Json doc = reply.json();
        const auto it = doc.is_object() ? doc.find("url") : doc.end();
        if (!doc.is_object() || it == doc.end()) {
            result.error = QStringLiteral("The answer lacks \"url\"");
            return result;
        }
        std::optional<TunnelUrl> created = TunnelUrl::fromJson(*it, &result.error);
        if (created) {
            created->serviceType = serviceType;
            created->active.reset();
            created->createdAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            result.value = *created;
        }
        return result;
    });
}

QFuture<TunnelResult<bool>> TunnelService::deleteUrl(qint64 id) {
    QString error;
    const QUrl url = endpoint(QStringLiteral("/api/tunnel/url/") + QString::number(id), &error);
    if (!error.isEmpty())
        return failed<bool>(error);
    Json body = Json::object();
    body["key"] = toStd(m_accountKey());
    body["deviceId"] = toStd(deviceId());
    return m_http.send("DELETE", url, body, m_requestTimeoutMs, net::JsonHttp::kDefaultMaxBody, keyed()).then(this, [](const net::HttpReply &reply) {
        TunnelResult<bool> result;
        if (reply.status == 200 && reply.error.isEmpty())
            result.value = true; // the body is not read
        else
            result.error = errorFrom(reply, QStringLiteral("Failed to delete URL"));
        return result;
    });
}

} // namespace quenra

#include "moc_tunnel_service.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
