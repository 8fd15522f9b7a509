#include "fs/path_text.h"

#include <QDir>
#include <QStringList>

namespace quenra::fs {

namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

bool isDriveLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Empty pieces are dropped: "\\srv//a\" gives "srv" and "a". Leading separators leave no trace, so
// a caller that cares about them must look at the path itself.
QStringList components(const QString &path) {
    QStringList out;
    QString current;
    for (const QChar c : path) {
        if (!isSeparator(c)) {
            current += c;
            continue;
        }
        if (!current.isEmpty())
            out << current;
        current.clear();
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// Names Windows opens as devices, also with an extension ("nul.txt") or blanks before it.
bool isDeviceName(const QString &name) {
    QString base = name.left(name.indexOf(u'.')); // the whole name when there is no dot
    while (base.endsWith(u' '))
        base.chop(1);
    base = base.toUpper();
    for (const char *device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (base == QLatin1String(device))
            return true;
    }
    if (base.size() != 4 || !(base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))))
        return false;
    const QChar n = base.at(3);
    // Windows also takes the superscript digits one, two and three as port numbers, so they count
    // like "COM1" to "COM3".
    return (n >= u'0' && n <= u'9') || n == u'\u00B9' || n == u'\u00B2' || n == u'\u00B3';
}

bool hasShortNameTail(const QString &name) {
    // Every tilde is tried, not just the first: in "a~b~1" the second one decides, while "backup~"
    // has no digit after it and passes.
    for (qsizetype i = name.indexOf(u'~'); i >= 0; i = name.indexOf(u'~', i + 1)) {
        if (i + 1 < name.size() && name.at(i + 1).isDigit())
            return true;
    }
    return false;
}

bool hasForbiddenCharacter(const QString &name) {
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return true;
    }
    return false;
}

} // namespace

bool isFullPath(const QString &path) {
#ifdef _WIN32
    if (path.size() >= 3 && isDriveLetter(path.at(0)) && path.at(1) == u':' && isSeparator(path.at(2)))
        return true;
    return path.size() >= 3 && isSeparator(path.at(0)) && isSeparator(path.at(1)) && !isSeparator(path.at(2));
#else
    return path.startsWith(u'/');
#endif
}

QString outsidePathFault(const QString &path) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    // Must come before the split, which drops the separators: "\\.\x" would otherwise be reported
    // as holding a "." component.
    if (path.size() >= 4 && isSeparator(path.at(0)) && (isSeparator(path.at(1)) || path.at(1) == u'?') &&
        (path.at(2) == u'?' || path.at(2) == u'.') && isSeparator(path.at(3)))
        return QStringLiteral("it uses a device or literal path form");
    const QStringList names = components(path);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name == u"." || name == u"..")
            return QStringLiteral("it holds a \".\" or \"..\" component");
        // Only a first name of exactly two characters, with no separator before it, may hold a
        // colon. "C:x" and "/C:/x" therefore go on to the character test and are refused there.
        const bool drive = i == 0 && !isSeparator(path.at(0)) && name.size() == 2 &&
                           isDriveLetter(name.at(0)) && name.at(1) == u':';
        if (drive)
            continue;
        if (name.endsWith(u'.') || name.endsWith(u' '))
            return QStringLiteral("a name in it ends in a dot or a blank");
        if (hasShortNameTail(name))
            return QStringLiteral("a name in it is a short (8.3) name");
        if (hasForbiddenCharacter(name))
            return QStringLiteral("a name in it holds a character Windows does not allow");
        if (isDeviceName(name))
            return QStringLiteral("a name in it is a device name");
    }
    return {};
}

QString printable(const QString &text, bool keepLineBreaks) {
    const auto escaped = [](char16_t c) -> QString {
        switch (c) {
        case u'\n':
            return QStringLiteral("\\n");
        case u'\t':
            return QStringLiteral("\\t");
        case u'\r':
            return QStringLiteral("\\r");
        default:
            break;
        }
        if (c < 0x100)
            return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar(u'0'));
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar(u'0'));
    };
    const auto needsEscape = [keepLineBreaks](char16_t c) {
        if (c == u'\n')
            return !keepLineBreaks;
        return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || (c >= 0x202a && c <= 0x202e) ||
               (c >= 0x2066 && c <= 0x2069) || c == 0x061c || c == 0x200e || c == 0x200f;
    };
    // A surrogate without its other half is a byte of a name that is not UTF-8 (or, on
    // Windows, a name's lone unit): shown as its escape ("\udcff"), which gives the name back.
    const auto lone = [&text](qsizetype i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        return c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate());
    };
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text.at(first).unicode()) && !lone(first))
        ++first;
    if (first == text.size())
        return text;
    QString out = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (needsEscape(c) || lone(i))
            out += escaped(c);
        else
            out += text.at(i);
    }
    return out;
}

TypedRoot typedRoot(const QString &typed, bool allowRelative) {
    // Used as typed: "/x/apps " is another folder than "/x/apps". Blanks alone name nothing.
    if (typed.trimmed().isEmpty())
        return {};
    QString text = typed;
#ifdef _WIN32
    // "C:" alone means the drive's current folder to Windows; as a root it means the drive.
    if (text.size() == 2 && isDriveLetter(text.at(0)) && text.at(1) == u':')
        text += u'\\';
#endif
    if (!isFullPath(text)) {
        if (!allowRelative)
            return {{}, QStringLiteral("Not a full folder path: %1").arg(text)};
        text = QDir::current().absoluteFilePath(text);
    }
    return {QDir::toNativeSeparators(QDir::cleanPath(text)), {}};
}

} // namespace quenra::fs
