#pragma once

#include "store/clean_record.h"

#include <QString>

#include <QByteArrayView>

namespace quenra {

// Deeper documents are refused before any of them is built: the JSON library copies, prints and
// frees values recursively, so a value nested many thousands deep would overflow the stack.
// Nothing this program reads or writes comes near this depth.
constexpr int kMaxJsonDepth = 64;

struct JsonParse {
    Json value = Json(Json::value_t::discarded); // discarded unless parsing succeeded
    QString error;                               // why the text was refused; empty on success
    bool ok() const { return error.isEmpty(); }
};

// The one way outside JSON text (the data file, the back-end's and the AI's answers) is read.
JsonParse parseJson(QByteArrayView text);
// As parseJson, but throws std::runtime_error carrying the error text.
Json parseJsonOrThrow(QByteArrayView text);

// The member under key, or null when it is absent or JSON null: outside services send null
// for a value they do not have, which takes the same default as a missing one.
const Json *presentMember(const Json &object, const char *key);

} // namespace quenra
