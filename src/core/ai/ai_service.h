#pragma once

#include "ai/ai_path_suggestion.h"
#include "store/clean_record.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenra {

namespace net {
class JsonHttp;
}

// The endpoint's base address and key, as the settings hold them.
struct AiConfig {
    QString endpoint;
    QString apiKey;
    bool isConfigured() const { return !endpoint.trimmed().isEmpty() && !apiKey.isEmpty(); }
};

// Client of the AI chat-completions endpoint: builds prompts, sends them, reads the answers.
// Requests run on the GUI thread; every operation answers through its callback exactly once.
class AiService {
public:
    static const QString kNotConfigured;

    // Answers arrive on context's thread, and only while it lives.
    AiService(net::JsonHttp *http, QObject *context);

    void setConfig(const AiConfig &config) { m_config = config; }
    const AiConfig &config() const { return m_config; }
    // The time limit of one request; generous, since a model can think for a while.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    struct Answer {
        bool ok = false;
        QString text; // the answer, or the failure text
    };
    void _chatCompletion(const QString &prompt, std::function<void(Answer)> done);

    // Rates the items in batches of 30, one after another; a failed batch is skipped.
    void analyzeScannedItems(const QList<AiScanItem> &items, std::function<void(AiRatings)> done);
    // Empty on any failure.
    void suggestCleanupPaths(std::function<void(QList<AiPathSuggestion>)> done);
    // Analyses the paths in batches of 40, one after another.
    void analyzePaths(const QStringList &paths, std::function<void(AiAnalysisResult)> done);
    // The explanation, or "Could not analyze: " and the failure.
    void getFolderInfo(const QString &path, const QString &name, qint64 sizeBytes,
                       std::function<void(QString)> done);

    static const QString &systemPrompt();
    static Json requestBody(const QString &prompt);
    // The first ```json fenced block of an answer, decoded; nothing when there is none.
    // Throws Json's parse error for a block that is not JSON.
    static std::optional<Json> extractJsonBlock(const QString &answer);
    // Megabytes with one decimal, as the prompts write sizes.
    static QString megabytes(qint64 bytes);

private:
    net::JsonHttp *m_http;
    QObject *m_context;
    AiConfig m_config;
    int m_timeoutMs = 120000;
};

} // namespace quenra
