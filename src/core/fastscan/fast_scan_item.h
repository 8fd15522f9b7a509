#pragma once

#include "fs/path_identity.h"

#include <QString>

#include <optional>

namespace quenra {

// One fast-scan finding. Made by the scan (or by an AI suggestion) and changed in place after.
struct FastScanItem {
    QString name;
    QString path;     // full path, environment values already substituted
    QString category; // "flutter", "android", "cache", "ai_models", "community" or the AI's text
    qint64 sizeBytes = 0;
    // The estimate stopped at the scan's cap: the folder holds at least sizeBytes, maybe far
    // more, until it is measured in full.
    bool sizeCapped = false;
    QString desc;
    QString safety;              // "safe", "caution", "risky", or whatever the AI rated
    std::optional<QString> info; // the AI's explanation, once there is one
    bool isSelected = false;
    bool isCleaning = false;
    std::optional<bool> isCleaned; // outcome of the last clean; unset reads as false
    QString cleanFailure;          // what the last clean could not remove; empty when all went
    qint64 freedBytes = 0;         // what the last clean freed, as History records it
    // Shared by other users or proposed by the AI: named only by its full path, never by an id
    // or a name, which belong to the catalogue rows.
    bool outside = false;
    // The folders the path went through when it was listed: the clean refuses any other.
    fs::PathIdentity identity;

    bool cleaned() const { return isCleaned.value_or(false); }
    bool isSafe() const { return safety == u"safe"; }
    // Whether the check box may be ticked and a clean take it: not while it is being cleaned,
    // and not while it holds nothing (a finding just cleaned, or emptied elsewhere) until it is
    // measured above 0 again.
    bool selectable() const { return !isCleaning && sizeBytes > 0; }

    // "safe", "caution" or "risky" for any capitalisation or spacing of them ("Safe", " RISKY");
    // any other text trimmed, as it came.
    static QString canonicalSafety(const QString &text) {
        QString word;
        for (const QChar c : text)
            if (!c.isSpace())
                word += c.toLower();
        if (word == u"safe" || word == u"caution" || word == u"risky")
            return word;
        return text.trimmed();
    }

    // Takes an AI rating unless it would make the finding safer than it is rated now (by the
    // catalogue, or "caution" for shared and suggested locations): an outside service may warn
    // of a place, never vouch for one. A text outside the three known ones ranks as "caution".
    void takeAiSafety(const QString &rated) {
        const QString canonical = canonicalSafety(rated);
        const auto rank = [](const QString &text) { return text == u"safe" ? 0 : text == u"risky" ? 2 : 1; };
        if (rank(canonical) >= rank(safety))
            safety = canonical;
    }
};

// One row of the fast-scan catalogue.
struct CatalogueEntry {
    QString name;
    QString path;
    QString category;
    QString safety;
    QString desc;
};

} // namespace quenra
