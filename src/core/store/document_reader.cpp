#include "store/document_reader.h"

#include "store/json_parse.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace quenra {

namespace {

constexpr std::string_view kHistoryKey = "cleanHistory";
// Put before the text that follows damage in the history, so that it reads as the history's
// continuation: its elements, the history's end and the members after it.
constexpr std::string_view kResumePrefix = "{\"cleanHistory\":[";

// The bytes of a short prefix followed by the text, as one sequence for the parser; counts the
// bytes it has been moved past, so that an error the reader finds itself has a place.
class JoinedBytes {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    JoinedBytes() = default;
    JoinedBytes(const char *at, const char *prefixEnd, const char *rest, std::size_t *moved)
        : m_at(at == prefixEnd ? rest : at), m_prefixEnd(prefixEnd), m_rest(rest), m_moved(moved) {}

    reference operator*() const { return *m_at; }
    JoinedBytes &operator++() {
        if (++m_at == m_prefixEnd) {
            m_at = m_rest;
            m_prefixEnd = nullptr; // the text may lie just after the prefix in memory
        }
        ++*m_moved;
        return *this;
    }
    JoinedBytes operator++(int) {
        JoinedBytes before = *this;
        ++*this;
        return before;
    }
    bool operator==(const JoinedBytes &other) const { return m_at == other.m_at; }
    bool operator!=(const JoinedBytes &other) const { return m_at != other.m_at; }

private:
    const char *m_at = nullptr;
    const char *m_prefixEnd = nullptr;
    const char *m_rest = nullptr;
    std::size_t *m_moved = nullptr;
};

// Builds the document from nlohmann's SAX events. One reader serves every pass over the text: a
// pass after damage reopens the document and its history where the last one left them.
class Reader {
public:
    explicit Reader(const std::function<RecordFate(Json &)> &recordRead) : m_recordRead(recordRead) {}

    // Where a pass ended, and whether inside the history.
    struct Stop {
        std::size_t at = 0; // bytes of the pass's input read when it stopped
        bool inHistory = false;
    };

    bool readPass(std::string_view prefix, const char *from, const char *end, bool resumed, Stop *stop) {
        m_stack.clear();
        m_inHistory = false;
        m_historyJustEnded = false;
        m_resuming = resumed;
        m_resumed = resumed;
        m_elements = 0;
        m_moved = 0;
        m_errorAt = 0;
        const JoinedBytes first(prefix.data(), prefix.data() + prefix.size(), from, &m_moved);
        const JoinedBytes last(end, nullptr, end, &m_moved);
        const bool whole = Json::sax_parse(first, last, this, nlohmann::detail::input_format_t::json, true);
        if (whole)
            return true;
        stop->at = m_errorAt ? m_errorAt : m_moved;
        // A ']' that damage put between two records ends the history early: what follows is
        // still records.
        stop->inHistory = m_inHistory || m_historyJustEnded;
        leaveOpenValues();
        return false;
    }

    Json document;
    std::size_t dropped = 0;
    bool repeatedHistory = false;
    QString error; // the first one met

    // The SAX interface.
    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &) { return put(Json(v)); }
    bool string(std::string &v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t &) { return fail(QStringLiteral("binary value in JSON text")); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(std::string &k) {
        m_key = std::move(k);
        if (m_stack.size() == 1)
            m_historyJustEnded = false;
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &e) {
        m_errorAt = position;
        if (error.isEmpty())
            error = QString::fromUtf8(e.what());
        return false;
    }

private:
    bool fail(const QString &why) {
        m_errorAt = m_moved;
        if (error.isEmpty())
            error = why;
        return false;
    }

    // Puts a new value where the parser is; null when it cannot go there.
    Json *place(Json &&value) {
        if (m_stack.empty()) {
            if (!value.is_object())
                return (fail(QStringLiteral("the top level is not an object")), nullptr);
            if (m_resuming && document.is_object()) // the pass after damage: the same document
                return &document;
            document = std::move(value);
            return &document;
        }
        Json &parent = *m_stack.back();
        if (parent.is_array()) {
            auto &array = parent.get_ref<Json::array_t &>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto &object = parent.get_ref<Json::object_t &>();
        for (auto &member : object) {
            if (member.first != m_key)
                continue;
            // The history read so far stays, whatever follows under its name: the pass after
            // damage reopens it, a second history adds to it, anything else is passed over.
            if (m_stack.size() == 1 && m_key == kHistoryKey && member.second.is_array()) {
                if (!m_resuming)
                    repeatedHistory = true;
                if (value.is_array())
                    return &member.second;
                m_passedOver = std::move(value);
                return &m_passedOver;
            }
            member.second = std::move(value); // a repeated name: the last one counts, as in a whole parse
            return &member.second;
        }
        object.emplace_back(std::move(m_key), std::move(value));
        return &object.back().second;
    }

    bool put(Json &&value) {
        if (!place(std::move(value)))
            return false;
        return ended();
    }

    bool open(Json::value_t type) {
        if (m_stack.size() >= std::size_t(kMaxJsonDepth))
            return fail(QStringLiteral("the JSON is nested deeper than %1 levels").arg(kMaxJsonDepth));
        // Records are objects: an array where one should start is damage (a stray '[' that
        // would hold every record after it as one element).
        if (m_inHistory && m_stack.size() == 2 && type == Json::value_t::array)
            return fail(QStringLiteral("an array in place of a record"));
        const bool history = m_stack.size() == 1 && type == Json::value_t::array && m_key == kHistoryKey;
        if (m_stack.size() == 1)
            m_member = m_key;
        Json *value = place(Json(type));
        if (!value)
            return false;
        // Records are small objects; growing them one member at a time copies every name again.
        if (type == Json::value_t::object && value->empty())
            value->get_ref<Json::object_t &>().reserve(8);
        if (history) {
            m_inHistory = true;
            m_resuming = false;
        }
        m_stack.push_back(value);
        return true;
    }

    bool close() {
        m_stack.pop_back();
        if (m_inHistory && m_stack.size() == 1) {
            m_inHistory = false;
            m_historyJustEnded = true;
        }
        return ended();
    }

    // A value was read whole: a history element is checked.
    bool ended() {
        if (!m_inHistory || m_stack.size() != 2)
            return true;
        auto &history = m_stack.back()->get_ref<Json::array_t &>();
        Json &record = history.back();
        // After damage, an element counts only when it has the id every record is written with:
        // where reading picked up may be an object inside a damaged record. When the first one
        // has none, this was no place to pick up at: the pass ends and the next place is tried.
        const bool firstAfterDamage = m_resumed && m_elements++ == 0;
        const bool looksLikeRecord = record.is_object() && record.contains("id");
        if (firstAfterDamage && !looksLikeRecord) {
            history.pop_back();
            return fail(QStringLiteral("no record where reading picked up"));
        }
        const RecordFate fate = m_resumed && !looksLikeRecord ? RecordFate::Unreadable : m_recordRead(record);
        if (fate != RecordFate::Keep)
            history.pop_back();
        if (fate == RecordFate::Unreadable)
            ++dropped;
        return true;
    }

    // After an error: the value being read when it came is left out, the history element or the
    // top-level member, whichever holds it.
    void leaveOpenValues() {
        if (m_inHistory && m_stack.size() >= 3) {
            m_stack[1]->get_ref<Json::array_t &>().pop_back();
            ++dropped;
        } else if (!m_inHistory && m_stack.size() >= 2 && m_stack[1] != &m_passedOver) {
            document.erase(m_member);
        }
        m_stack.clear();
    }

    const std::function<RecordFate(Json &)> &m_recordRead;
    std::vector<Json *> m_stack; // the arrays and objects open, outermost first
    std::string m_key;           // the name of the member read next
    std::string m_member;        // the top-level member being read
    Json m_passedOver;           // a value read under the history's name that is no history
    bool m_inHistory = false;
    bool m_historyJustEnded = false; // and no member read after it
    bool m_resuming = false; // the first history array met reopens the one read so far
    bool m_resumed = false;  // this pass starts after damage
    std::size_t m_elements = 0; // history elements read whole in this pass
    std::size_t m_moved = 0;
    std::size_t m_errorAt = 0;
};

// Where a history element may start after damage: the next '{' from from on that opens an
// object with a member ('{', spaces, '"'). Inside a string a '"' is always escaped, so this is
// never the middle of a whole string.
const char *nextElement(const char *from, const char *end) {
    for (const char *p = from; p < end; ++p) {
        if (*p != '{')
            continue;
        const char *q = p + 1;
        while (q < end && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t'))
            ++q;
        if (q < end && *q == '"')
            return p;
    }
    return nullptr;
}

} // namespace

DocumentText readDocumentText(QByteArrayView text, const std::function<RecordFate(Json &)> &recordRead) {
    Reader reader(recordRead);
    DocumentText out;
    const char *const end = text.data() + text.size();
    const char *from = text.data();
    std::string_view prefix;
    Reader::Stop stop;
    for (;;) {
        if (reader.readPass(prefix, from, end, !prefix.empty(), &stop)) {
            out.whole = reader.error.isEmpty();
            break;
        }
        if (!stop.inHistory || !reader.document.is_object())
            break;
        // The damage's place in the text: what the pass read, less the prefix it was given (the
        // parser has read one byte past it). The next pass starts after this one's start.
        const std::size_t read = stop.at > prefix.size() ? stop.at - prefix.size() : 0;
        const char *damage = from + std::min<std::size_t>(read, std::size_t(end - from));
        const char *next = nextElement(std::max(damage - 1, from + 1), end);
        if (!next)
            break;
        from = next;
        prefix = kResumePrefix;
    }
    out.document = std::move(reader.document);
    out.droppedRecords = reader.dropped;
    out.repeatedHistory = reader.repeatedHistory;
    out.error = reader.error;
    return out;
}

} // namespace quenra
