#include "store/json_parse.h"

#include <stdexcept>

namespace quenra {

namespace {
struct TooDeep {};
} // namespace

JsonParse parseJson(QByteArrayView text) {
    JsonParse out;
    // The callback sees each array and object as it opens, with its depth, before its contents
    // are read: throwing there ends the parse while the partial value is still shallow.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw TooDeep{};
        return true;
    };
    try {
        out.value = Json::parse(text.begin(), text.end(), limitDepth, true);
    } catch (const TooDeep &) {
        out.error = QStringLiteral("the JSON is nested deeper than %1 levels").arg(kMaxJsonDepth);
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
