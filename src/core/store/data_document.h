#pragma once

// The data file's document as plain JSON: what a fresh one holds, how a loaded one is checked,
// and the changes this process makes to it. The same changes are applied to the document in
// memory at once and, at each save, to the document then on disk, so that another process's
// records survive.

#include "store/clean_record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenra {

// A size in bytes as the file may hold it: a non-negative integer that fits 64 signed bits.
// Anything else (negative, beyond 2^63 - 1, a fraction, not a number) is empty.
std::optional<qint64> readSize(const Json &value);
// a + b for non-negative sizes, held at the largest value instead of wrapping.
qint64 saturatingAdd(qint64 a, qint64 b);

struct LoadedDocument {
    Json document;        // usable: known members of their types, records well formed
    bool damaged = false; // the text was not a usable document, or parts of it were dropped
    QString error;        // why the text is not a document at all; empty otherwise
};

// Reads data file text. A text that is no JSON object gives the default document; wrongly typed
// known members are replaced by their empty values and unreadable records are dropped, the
// rest kept. Either way the result says the file is damaged.
LoadedDocument loadDocument(QByteArrayView text);
Json defaultDocument();
// The document exactly as the data file holds it: two-space indent, text as it is.
QByteArray serialiseDocument(const Json &document);

// One change this process made to the document.
struct DocumentChange {
    enum class Kind { AddRecord, CacheProject, SetCommunityPaths, SetSetting, MarkRestored, MarkBinEmptied };
    std::uint64_t seq = 0; // in the order made, from 1
    Kind kind = Kind::AddRecord;
    Json value;      // the record, the cached project, the path list, the setting's text or the date
    std::string key; // the setting's name, or the id of the record restored or emptied
};

// Applies change to document. A record whose id the document already holds is not added again,
// and only a record that is added raises the lifetime total, so applying a change twice does
// what applying it once does.
void applyChange(Json &document, const DocumentChange &change);

} // namespace quenra
