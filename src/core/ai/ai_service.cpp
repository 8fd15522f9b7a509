/*
 * Asks an AI chat endpoint about folders and turns its answers into ratings, suggestions or plain
 * text. The public calls build a prompt and pass it to _chatCompletion, which checks the
 * configuration and address, sends the request and hands back either the answer's text or an error
 * message. Structured results are read from a fenced JSON block inside that text. Long lists are
 * sent in batches, one request after another, with a shared state that lives until the last
 * answer. Results arrive through callbacks, which may run before the call returns.
 */
#include "ai/ai_service.h"

#include "settings/address_check.h"

#include "net/json_http.h"
#include "store/json_parse.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>
#include <stdexcept>

namespace quenra {

namespace {

// Items per rating request: 65 items go out as 30, 30 and 5.
constexpr int kRatingBatch = 30;
constexpr int kAnalysisBatch = 40;

// Reads a member that must be text when present; null counts as absent.
QString textMember(const Json &object, const char *key, const QString &fallback) {
    const Json *member = presentMember(object, key);
    if (!member)
        return fallback;
    // A wrong type throws instead of being converted, so the number 5 as a path is an error. Each
    // caller decides in its catch how much of the answer is lost.
    if (!member->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not text");
    return toQString(*member);
}

// Throws if any of the five members is present but not text. A missing path is no error and gives
// an empty string.
AiPathSuggestion suggestionFrom(const Json &element) {
    if (!element.is_object())
        throw std::runtime_error("a suggestion is not an object");
    AiPathSuggestion s;
    s.path = textMember(element, "path", {});
    s.name = textMember(element, "name", {});
    s.category = textMember(element, "category", QStringLiteral("other"));
    textMember(element, "safety", {}); // checked, not kept: suggestions are rated "caution"
    s.desc = textMember(element, "desc", {});
    return s;
}

// Decodes the body by the charset in its content type, or as UTF-8 when there is none or it is
// unknown. From charset="utf-8"; x=y the code takes what follows the equals sign, cuts it at the
// semicolon and removes the quotes, leaving utf-8.
QString decodeBody(const QByteArray &body, const QByteArray &contentType) {
    // Only the search uses the lower-case copy; the positions also fit the original, since
    // lower-casing a byte array keeps its length.
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = contentType.mid(at + 8).trimmed();
        charset = charset.left(charset.indexOf(';') < 0 ? charset.size() : charset.indexOf(';'));
        charset.replace('"', "");
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace

const QString AiService::kNotConfigured =
    QStringLiteral("AI is not configured. Add an endpoint and key in Settings.");

AiService::AiService(net::JsonHttp *http, QObject *context) : m_http(http), m_context(context) {}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QString &AiService::systemPrompt() {
    static const QString prompt = QString::fromUtf8(
        "You are Dalmora Cleaner AI — an expert system cleanup assistant for Windows.\n"
        "Your job is to analyze file/folder paths and help users identify what can be safely "
        "cleaned.\n\nWhen given a list of paths:\n1. Identify which are safe to clean (cache, "
        "temp, build artifacts, old downloads)\n2. Flag anything risky (user data, configs, "
        "important files)\n3. Suggest additional common cleanup paths the user might have "
        "missed\n4. Estimate importance: \"safe\" (can delete freely), \"caution\" (review "
        "first), \"risky\" (keep unless sure)\n\nWhen asked to suggest cleanup paths, respond "
        "ONLY with a JSON array of objects:\n[{\"path\": \"%USERPROFILE%\\.cache\\example\", "
        "\"name\": \"Example Cache\", \"category\": \"cache\", \"safety\": \"safe\", \"desc\": "
        "\"Description\"}]\n\nUse Windows environment variables (%USERPROFILE%, %APPDATA%, "
        "%LOCALAPPDATA%, %TEMP%) for portability.\nKeep responses concise and actionable.");
    return prompt;
}

// The fixed system prompt comes first and the caller's prompt second. max_tokens caps the length
// of the answer, so larger batches leave fewer tokens for each item.
Json AiService::requestBody(const QString &prompt) {
    Json system = Json::object();
    system["role"] = "system";
    system["content"] = toStd(systemPrompt());
    Json user = Json::object();
    user["role"] = "user";
    user["content"] = toStd(prompt);
    Json body = Json::object();
    body["messages"] = Json::array({std::move(system), std::move(user)});
    body["max_tokens"] = 1024;
    body["temperature"] = 0.3;
    return body;
}

// Returns the first fenced json block of an answer. No result means that there was no such block,
// including one whose closing fence is absent; a block that is not valid JSON throws instead. The
// lazy match stops at the first closing fence, so text or blocks after it are ignored.
std::optional<Json> AiService::extractJsonBlock(const QString &answer) {
    static const QRegularExpression fence(QStringLiteral("```json\\s*([\\s\\S]*?)```"));
    const QRegularExpressionMatch match = fence.match(answer);
    if (!match.hasMatch())
        return std::nullopt;
    return parseJsonOrThrow(toStd(match.captured(1).trimmed()));
}

// Divides by 1024 * 1024 and keeps one decimal: 1572864 bytes give "1.5". QString::number does not
// follow the user's locale, so the decimal sign stays a point.
QString AiService::megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

// Sends one prompt and reports through done. Refusals for a missing configuration or a bad address
// call done before this returns; otherwise it is called when the reply arrives. Callers must
// therefore have their own state ready before calling.
void AiService::_chatCompletion(const QString &prompt, std::function<void(Answer)> done) {
    if (!m_config.isConfigured()) {
        done({false, kNotConfigured});
        return;
    }
    QString base = net::JsonHttp::normaliseBaseUrl(m_config.endpoint, nullptr);
    const QUrl url(base + QStringLiteral("/api/v1/chat/completions"));
    if (base.isEmpty()) {
        done({false, QStringLiteral("AI API error: the endpoint address is not a valid address")});
        return;
    }
    // The key would travel in the clear over plain http: allowed only to this machine, or to
    // the user's own network when there is no key.
    if (!plainHttpRefusal(url, !m_config.apiKey.isEmpty()).isEmpty()) {
        done({false, QStringLiteral("AI API error: the endpoint must use https")});
        return;
    }
    net::RequestExtras extras;
    extras.headers = {{"Authorization", "Bearer " + m_config.apiKey.toUtf8()}};
    // The checks above cover only this address. Without redirects the key and the prompt are not
    // sent on to another one, and a 302 ends as a status error below.
    extras.followRedirects = false;
    // The handler runs in the thread of m_context. It captures only a copy of done, so it does not
    // touch the service itself.
    m_http->send("POST", url, requestBody(prompt), m_timeoutMs, net::JsonHttp::kDefaultMaxBody, extras)
        .then(m_context, [done](const net::HttpReply &reply) {
            if (!reply.error.isEmpty()) {
                done({false, QStringLiteral("AI API error: ") + reply.error});
                return;
            }
            const QString text = decodeBody(reply.body, reply.contentType);
            // Built ahead because two cases use it: a status other than 200, and a 200 reply whose
            // choices are empty. The body goes in last, so percent signs in it are left alone.
            const QString statusError = QStringLiteral("AI API error: %1 %2").arg(reply.status).arg(text);
            if (reply.status != 200) {
                done({false, statusError});
                return;
            }
            try {
                // From here a missing member or wrong type throws, and the catch below turns it
                // into one "unreadable answer" error.
                const Json doc = parseJsonOrThrow(toStd(text));
                const Json &choices = doc.at("choices");
                if (!choices.is_array())
                    throw std::runtime_error("\"choices\" is not an array");
                if (choices.empty()) {
                    done({false, statusError});
                    return;
                }
                const Json &content = choices.at(0).at("message").at("content");
                if (!content.is_string())
                    throw std::runtime_error("\"content\" is not text");
                done({true, toQString(content)});
            } catch (const std::exception &e) {
                done({false, QStringLiteral("AI API error: unreadable answer (%1)")
                                 .arg(QString::fromUtf8(e.what()))});
            }
        });
}

// Rates the items batch by batch and calls done with all ratings at the end. A failed batch is
// left out without any error to the caller, so items can lack a rating. With no items, done gets
// an empty result at once. Each step uses this, so the service must outlive the whole run.
void AiService::analyzeScannedItems(const QList<AiScanItem> &items, std::function<void(AiRatings)> done) {
    struct State {
        QList<AiScanItem> items;
        qsizetype next = 0;
        AiRatings ratings;
        std::function<void(AiRatings)> done;
        std::function<void()> step;
    };
    auto state = std::make_shared<State>();
    state->items = items;
    state->done = std::move(done);
    // step is stored inside the state, so a strong pointer captured in it would make the state own
    // itself and never be freed.
    std::weak_ptr<State> weak = state;
    state->step = [this, weak] {
        // Does not come back null: the first call is covered by the local state, and later ones by
        // the pointer that the answer's callback holds.
        const auto s = weak.lock();
        if (s->next >= s->items.size()) {
            // Both are moved out first, so the state no longer holds the caller's callback while
            // that callback runs.
            auto finish = std::move(s->done);
            auto ratings = std::move(s->ratings);
            finish(std::move(ratings));
            return;
        }
        QStringList lines;
        const qsizetype end = qMin(s->next + kRatingBatch, s->items.size());
        for (qsizetype i = s->next; i < end; ++i) {
            const AiScanItem &item = s->items.at(i);
            // One arg call with three values fills all places in a single pass, so a path
            // containing %1 is kept as it is.
            lines << QStringLiteral("- %1 (%2, %3)").arg(item.path, item.name, item.size);
        }
        // Must move on before the request: _chatCompletion can call back before it returns, and
        // that callback runs step again. With the old value it would send the same batch once
        // more.
        s->next = end;
        const QString prompt =
            QStringLiteral("Analyze these folders found on a Windows system.\nFor EACH folder "
                           "provide: safety level (safe/caution/risky) and a short 1-line "
                           "description in ARABIC of what the folder likely contains and whether "
                           "it's safe to delete.\n\nFolders:\n") +
            lines.join(u'\n') +
            QString::fromUtf8("\n\nRespond ONLY with a JSON array wrapped in ```json ... ```:\n"
                              "[{\"path\": \"...\", \"safety\": \"safe|caution|risky\", \"info\": "
                              "\"وصف قصير باللغة العربية للمجلد وهل يمكن حذفه\"}]\n"
                              "IMPORTANT: The \"info\" value must be written in Arabic.");
        // Capturing s keeps the state alive while the request is under way, when nothing else
        // holds it.
        _chatCompletion(prompt, [s](Answer answer) {
            if (answer.ok) {
                try {
                    const std::optional<Json> block = extractJsonBlock(answer.text);
                    if (block && !block->is_array())
                        throw std::runtime_error("not an array");
                    for (const Json &element : block.value_or(Json::array())) {
                        if (!element.is_object())
                            throw std::runtime_error("not an object");
                        const QString path = textMember(element, "path", {});
                        // Ratings are keyed by path, so an element without one could not be
                        // matched to an item.
                        if (path.isEmpty())
                            continue;
                        // A missing rating counts as "caution"; other words are stored as the AI
                        // wrote them. If a path comes twice, the later rating replaces the earlier
                        // one.
                        s->ratings.insert(path, {textMember(element, "safety", QStringLiteral("caution")),
                                                 textMember(element, "info", {})});
                    }
                } catch (const std::exception &) {
                    // A batch that cannot be read is skipped; what it gave so far stays.
                }
            }
            // Outside the checks above, so a failed or unreadable answer still leads on to the
            // next batch and finally to done.
            s->step();
        });
    };
    state->step();
}

// All or nothing: one unreadable element empties the whole list. The caller gets an empty list
// both for a failed request and for an answer without a JSON block.
void AiService::suggestCleanupPaths(std::function<void(QList<AiPathSuggestion>)> done) {
    const QString prompt = QString::fromUtf8(
        "Suggest the top 20 most common Windows cleanup paths that waste disk space.\nInclude "
        "paths for: developer tools, AI/ML model caches, browsers, system caches, package "
        "managers.\nRespond ONLY with a JSON array wrapped in ```json ... ``` — no other text.\n"
        "Each object: {\"path\": \"...\", \"name\": \"...\", \"category\": \"...\", \"safety\": "
        "\"safe|caution|risky\", \"desc\": \"...\"}\nUse %USERPROFILE%, %APPDATA%, "
        "%LOCALAPPDATA%, %TEMP% env vars.");
    _chatCompletion(prompt, [done](Answer answer) {
        QList<AiPathSuggestion> out;
        if (answer.ok) {
            try {
                const std::optional<Json> block = extractJsonBlock(answer.text);
                if (block) {
                    if (!block->is_array())
                        throw std::runtime_error("not an array");
                    for (const Json &element : *block)
                        out << suggestionFrom(element);
                }
            } catch (const std::exception &) {
                out.clear();
            }
        }
        done(out);
    });
}

// Works in batches like the rating above, with 90 paths sent as 40, 40 and 10, but failures are
// visible here: the error text becomes part of the summary. The service must stay alive until done
// is called.
void AiService::analyzePaths(const QStringList &paths, std::function<void(AiAnalysisResult)> done) {
    struct State {
        QStringList paths;
        qsizetype next = 0;
        AiAnalysisResult result;
        std::function<void(AiAnalysisResult)> done;
        std::function<void()> step;
    };
    auto state = std::make_shared<State>();
    state->paths = paths;
    state->done = std::move(done);
    // Weak for the same reason as in the rating: step belongs to the state it refers to.
    std::weak_ptr<State> weak = state;
    state->step = [this, weak] {
        const auto s = weak.lock();
        if (s->next >= s->paths.size()) {
            auto finish = std::move(s->done);
            auto result = std::move(s->result);
            finish(std::move(result));
            return;
        }
        const qsizetype end = qMin(s->next + kAnalysisBatch, s->paths.size());
        QStringList lines;
        for (qsizetype i = s->next; i < end; ++i)
            lines << QStringLiteral("- ") + s->paths.at(i);
        // Advanced before sending, because the answer may arrive, and step run again, before
        // _chatCompletion returns.
        s->next = end;
        const QString prompt =
            QStringLiteral("Analyze these paths found on my Windows system. \nTell me which are "
                           "safe to clean and suggest any additional cleanup paths I might be "
                           "missing.\n\nPaths found:\n") +
            lines.join(u'\n') +
            QStringLiteral("\n\nRespond with:\n1. A brief analysis of what you see\n2. Then a JSON "
                           "block with any ADDITIONAL suggested paths (not already in my list) "
                           "wrapped in ```json ... ```");
        _chatCompletion(prompt, [s](Answer answer) {
            if (!answer.ok) {
                s->result.summary += QStringLiteral("Error analyzing batch: ") + answer.text + u'\n';
            } else {
                // The whole answer goes in, its JSON block included, and before that block is
                // parsed, so an unreadable block does not cost the user the written analysis.
                s->result.summary += answer.text + u'\n';
                try {
                    const std::optional<Json> block = extractJsonBlock(answer.text);
                    if (block && !block->is_array())
                        throw std::runtime_error("not an array");
                    for (const Json &element : block.value_or(Json::array()))
                        s->result.suggestions << suggestionFrom(element);
                } catch (const std::exception &) {
                    // The rest of this batch's block is dropped; what was read stays.
                }
            }
            s->step();
        });
    };
    state->step();
}

// Asks about a single folder; the size is sent in megabytes, so 1572864 bytes appear as "1.5 MB".
void AiService::getFolderInfo(const QString &path, const QString &name, qint64 sizeBytes,
                              std::function<void(QString)> done) {
    const QString prompt =
        QStringLiteral("What does this Windows folder contain and is it safe to delete?\nPath: ") + path +
        QStringLiteral("\nName: ") + name + QStringLiteral("\nSize: ") + megabytes(sizeBytes) +
        QStringLiteral(" MB\n\nGive a concise 2-3 sentence answer IN ARABIC: what's in it, what "
                       "happens if deleted, and your recommendation.\nIMPORTANT: Your entire "
                       "response must be in Arabic.");
    // Success and failure both arrive as plain text, with only the "Could not analyze: " prefix to
    // tell them apart.
    _chatCompletion(prompt, [done](Answer answer) {
        done(answer.ok ? answer.text : QStringLiteral("Could not analyze: ") + answer.text);
    });
}

} // namespace quenra
