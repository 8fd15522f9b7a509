#include "store/json_parse.h"

#include <stdexcept>

namespace quenra {

namespace {

// Whether an array or object opens deeper than kMaxJsonDepth, told from the bytes alone before
// anything is built: one pass, outside strings. (The library's parse callback could say it too,
// but it looks through every finished object's parent again: a history of 200,000 records took
// seconds.)
bool nestedTooDeep(QByteArrayView text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

JsonParse parseJson(QByteArrayView text) {
    JsonParse out;
    try {
        if (nestedTooDeep(text))
            out.error = QStringLiteral("the JSON is nested deeper than %1 levels").arg(kMaxJsonDepth);
        else
            out.value = Json::parse(text.begin(), text.end(), nullptr, true);
    } catch (const Json::exception &e) {
        out.error = QString::fromUtf8(e.what());
    }
    if (!out.ok())
        out.value = Json(Json::value_t::discarded);
    return out;
}

Json parseJsonOrThrow(QByteArrayView text) {
    JsonParse parsed = parseJson(text);
    if (!parsed.ok())
        throw std::runtime_error(parsed.error.toStdString());
    return std::move(parsed.value);
}

const Json *presentMember(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace quenra
