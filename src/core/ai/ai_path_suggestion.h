#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace quenra {

// One cleanup location the AI proposed.
struct AiPathSuggestion {
    QString path; // as written, usually with %USERPROFILE%-style placeholders
    QString name;
    QString category = QStringLiteral("other");
    QString desc;
};

// What analyzePaths found: proposed locations and the AI's answers, one after another.
struct AiAnalysisResult {
    QList<AiPathSuggestion> suggestions;
    QString summary;
};

// The AI's rating of one location.
struct AiRating {
    QString safety;
    QString info;
};
// Keyed by the location text as the AI echoed it.
using AiRatings = QHash<QString, AiRating>;

// One finding as sent for rating.
struct AiScanItem {
    QString path;
    QString name;
    QString size; // for example "512.0 MB"
};

} // namespace quenra
