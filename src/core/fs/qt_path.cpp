/*
 * Converts names between the file system's bytes, QString and a plain ASCII text for command
 * lines. On POSIX, fromNative turns each byte that utf8Length rejects into a lone low surrogate
 * and toNative turns it back; holdsRawBytes tells toNative whether a plain UTF-8 conversion will
 * do. toArgumentForm and fromArgumentForm work on single UTF-16 units on every system, so those
 * surrogates pass through them like any other unit.
 */
#include "fs/qt_path.h"

#include <QUtf8StringView>

namespace quenra::fs {

bool holdsRawBytes(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString toArgumentForm(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'%')
            out += c;
        else
            out += u'%' + QString::number(uint(u), 16).rightJustified(4, u'0').toUpper();
    }
    return out;
}

std::optional<QString> fromArgumentForm(const QString &form) {
    QString out;
    out.reserve(form.size());
    for (qsizetype i = 0; i < form.size(); ++i) {
        const char16_t u = form.at(i).unicode();
        if (u < 0x20 || u >= 0x7f)
            return std::nullopt;
        if (u != u'%') {
            out += form.at(i);
            continue;
        }
        // The last digit sits at i + 4, so a cut-off "%004" (size 4, i = 0) is refused before the
        // loop could read past the end.
        if (i + 4 >= form.size())
            return std::nullopt;
        uint unit = 0;
        for (qsizetype k = i + 1; k <= i + 4; ++k) {
            const char16_t d = form.at(k).unicode();
            if (d >= u'0' && d <= u'9')
                unit = unit * 16 + (d - u'0');
            else if (d >= u'A' && d <= u'F')
                unit = unit * 16 + (d - u'A' + 10);
            else
                return std::nullopt; // the form is written in capitals only: one text, one form
        }
        out += QChar(char16_t(unit));
        i += 4;
    }
    return out;
}

#ifndef _WIN32

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the byte there starts none.
qsizetype utf8Length(const unsigned char *s, qsizetype i, qsizetype n) {
    const unsigned char b = s[i];
    if (b < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xbf; // bounds of the second byte: no overlong forms, no surrogates
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3;
        if (b == 0xe0)
            low = 0xa0;
        else if (b == 0xed)
            high = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4;
        if (b == 0xf0)
            low = 0x90;
        else if (b == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the name gives 0 without
    // reading beyond it.
    if (i + length > n || s[i + 1] < low || s[i + 1] > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k)
        if (s[i + k] < 0x80 || s[i + k] > 0xbf)
            return 0;
    return length;
}

} // namespace

QString fromNative(NativeStringView path) {
    const QUtf8StringView utf8(path.data(), qsizetype(path.size()));
    if (utf8.isValidUtf8())
        return utf8.toString();
    const auto *s = reinterpret_cast<const unsigned char *>(path.data());
    const qsizetype n = qsizetype(path.size());
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = utf8Length(s, i, n);
        if (length == 0) {
            // ASCII bytes have length 1, so only 0x80 to 0xff get here and the unit lies in U+DC80
            // to U+DCFF, the range toNative takes back. One byte is consumed and the next is
            // judged afresh: E2 82 41 gives U+DCE2, U+DC82, "A".
            out += QChar(char16_t(0xdc00 + s[i]));
            ++i;
        } else {
            out += QString::fromUtf8(path.data() + i, length);
            i += length;
        }
    }
    return out;
}

NativeString toNative(const QString &path) {
    if (!holdsRawBytes(path)) {
        const QByteArray bytes = path.toUtf8();
        return NativeString(bytes.constData(), size_t(bytes.size()));
    }
    NativeString out;
    out.reserve(size_t(path.size()) * 2);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path.at(i).unicode();
        // Pairs must be tested before raw bytes, because the low half of a real character can fall
        // in the same range: U+1F480 is D83D DC80, and its second unit would otherwise become the
        // byte 0x80.
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            out += path.mid(i, 2).toUtf8().toStdString();
            ++i;
        } else if (c >= 0xdc80 && c <= 0xdcff) {
            out += char(c - 0xdc00);
        } else if (QChar::isSurrogate(c)) {
            out += '?'; // no byte of a name gives this: nothing to give back
        } else {
            out += QString(QChar(c)).toUtf8().toStdString();
        }
    }
    return out;
}

#endif

} // namespace quenra::fs
