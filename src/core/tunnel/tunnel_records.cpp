#include "tunnel/tunnel_status.h"
#include "tunnel/tunnel_checks.h"

#include "store/json_parse.h"

namespace quenra {

namespace {

// Reading rules shared by both records: absent and null are the same; anything else must have
// the expected type or the whole document is refused.
class Reader {
public:
    // Keeps a reference and a pointer, not copies: the document and the error string must outlive
    // the reader.
    Reader(const Json &json, QString *error) : m_json(json), m_error(error) {}

    bool failed() const { return m_failed; }

    const Json *present(const char *key) { return presentMember(m_json, key); }

    std::optional<QString> text(const char *key, bool required) {
        const Json *v = present(key);
        // The comma runs missing() first and then returns nullopt, so an absent optional member
        // gives nullopt without marking a failure.
        if (!v)
            return missing(key, required), std::nullopt;
        if (!v->is_string())
            return wrong(key, "a string"), std::nullopt;
        return QString::fromStdString(v->get<std::string>());
    }

    std::optional<qint64> integer(const char *key, bool required) {
        const Json *v = present(key);
        if (!v)
            return missing(key, required), std::nullopt;
        // A number written with a fraction is refused, even 8080.0, since the parser stores it as
        // floating point.
        if (!v->is_number_integer())
            return wrong(key, "an integer"), std::nullopt;
        return v->get<qint64>();
    }

    std::optional<bool> boolean(const char *key) {
        const Json *v = present(key);
        if (!v)
            return std::nullopt;
        if (!v->is_boolean())
            return wrong(key, "a boolean"), std::nullopt;
        return v->get<bool>();
    }

    // Only the first failure writes the message; later ones merely keep the flag set. The error
    // pointer may be null, and the failure is still recorded.
    void fail(const QString &message) {
        if (!m_failed && m_error)
            *m_error = message;
        m_failed = true;
    }

private:
    void missing(const char *key, bool required) {
        if (required)
            fail(QStringLiteral("The answer lacks \"%1\"").arg(QLatin1String(key)));
    }
    void wrong(const char *key, const char *what) {
        fail(QStringLiteral("\"%1\" in the answer is not %2").arg(QLatin1String(key), QLatin1String(what)));
    }

    const Json &m_json;
    QString *m_error;
    bool m_failed = false;
};

} // namespace

std::optional<TunnelUrl> TunnelUrl::fromJson(const Json &json, QString *error) {
    if (!json.is_object()) {
        if (error)
            *error = QStringLiteral("An address in the answer is not an object");
        return std::nullopt;
    }
    Reader r(json, error);
    TunnelUrl url;
    url.id = r.integer("id", true).value_or(0);
    url.subdomain = r.text("subdomain", true).value_or(QString());
    url.port = int(r.integer("port", true).value_or(0));
    // Absent or null gives "http", but a 5 here is an error. An empty string is present and stays
    // empty.
    url.serviceType = r.text("serviceType", false).value_or(QStringLiteral("http"));
    url.fullUrl = r.text("fullUrl", true).value_or(QString());
    // Left unset when absent, so "not told" stays distinct from false.
    url.active = r.boolean("active");
    url.createdAt = r.text("createdAt", false);
    if (r.failed())
        return std::nullopt;
    return url;
}

std::optional<TunnelStatus> TunnelStatus::fromJson(const Json &json, QString *error) {
    if (!json.is_object()) {
        if (error)
            *error = QStringLiteral("The tunnel status is not a JSON object");
        return std::nullopt;
    }
    Reader r(json, error);
    TunnelStatus status;
    status.registered = r.boolean("registered").value_or(false);
    status.tunnelStatus = r.text("tunnelStatus", false).value_or(QStringLiteral("unknown"));
    status.tunnelId = r.text("tunnelId", false);
    status.tunnelToken = r.text("tunnelToken", false);
    // A token goes into a command the user runs as administrator: one of another form is
    // dropped and said, never shown.
    if (status.tunnelToken) {
        if (const QString problem = tunnelTokenProblem(*status.tunnelToken); !problem.isEmpty()) {
            status.tunnelToken.reset();
            status.tokenRefusal = refusedTokenText(problem);
        }
    }
    status.maxUrls = int(r.integer("maxUrls", false).value_or(2));
    status.domain = r.text("domain", false).value_or(QString());
    if (const Json *urls = r.present("urls")) {
        if (!urls->is_array()) {
            r.fail(QStringLiteral("\"urls\" in the answer is not a list"));
        } else {
            for (const Json &item : *urls) {
                QString itemError;
                std::optional<TunnelUrl> url = TunnelUrl::fromJson(item, &itemError);
                if (!url) {
                    r.fail(itemError);
                    break;
                }
                status.urls.push_back(*url);
            }
        }
    }
    if (r.failed())
        return std::nullopt;
    return status;
}

} // namespace quenra
