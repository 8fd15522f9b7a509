#pragma once

#include "store/clean_record.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <functional>

namespace quenra {

// What becomes of a history element read whole.
enum class RecordFate {
    Keep,       // it stays in the document
    Taken,      // the caller has what it needs of it: it leaves the document
    Unreadable, // it leaves the document, counted as dropped
};

// What reading data file text gave.
struct DocumentText {
    // The top-level object as far as it could be read: every member whose value was read whole,
    // and, in the history, every element that was. Null when the text holds no object at all.
    Json document;
    bool whole = false;            // the text was read to its end without an error
    std::size_t droppedRecords = 0; // history elements left out as unreadable
    bool repeatedHistory = false;   // the history's name came again: what it held was added
    QString error;                  // the first error met; empty when whole
};

// Reads data file text from the parser's events, building each value once (a whole-document
// parse followed by a check built and copied it again: a long history took seconds and a
// gigabyte). The history ("cleanHistory") is read element by element: each whole element is
// handed to keepRecord and left out when it says no. Damage inside the history costs only the
// element it falls in: reading picks up again at the next element that starts after it. Damage
// elsewhere ends reading there, keeping what was read. Nothing is nested deeper than
// kMaxJsonDepth.
DocumentText readDocumentText(QByteArrayView text, const std::function<RecordFate(Json &)> &recordRead);

} // namespace quenra
