#pragma once

#include <QString>

namespace quenra::ui {

// A count with its noun in the right number: "1 item", "0 items", "3 items".
inline QString countOf(qint64 count, const QString &singular, const QString &plural) {
    return QString::number(count) + u' ' + (count == 1 ? singular : plural);
}

} // namespace quenra::ui
