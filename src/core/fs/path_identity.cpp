#include "fs/path_identity.h"

#include "fs/path_forms.h"
#include "fs/qt_path.h"

#include <QDir>

namespace quenra::fs {

namespace {

// Where the root of a '/'-separated path ends: "/" (1), "C:/" (3), "//server/share/".
qsizetype rootLength(const QString &path) {
    if (path.startsWith(QLatin1String("//"))) {
        const qsizetype server = path.indexOf(u'/', 2);
        const qsizetype share = server < 0 ? -1 : path.indexOf(u'/', server + 1);
        return share < 0 ? path.size() : share + 1;
    }
    if (path.size() >= 3 && path.at(1) == u':' && path.at(2) == u'/')
        return 3;
    return path.startsWith(u'/') ? 1 : 0;
}

// The path and each folder above it, root first, in native form.
QStringList prefixes(const QString &path) {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const qsizetype root = rootLength(clean);
    QStringList out;
    if (root > 0)
        out << QDir::toNativeSeparators(clean.left(root));
    for (qsizetype at = clean.indexOf(u'/', root); at >= 0; at = clean.indexOf(u'/', at + 1))
        out << QDir::toNativeSeparators(clean.left(at));
    if (clean.size() > root)
        out << QDir::toNativeSeparators(clean);
    return out;
}

FileId idNoFollow(const QString &path) {
    const auto status = statNoFollow(toNative(path));
    return status ? status->id() : FileId{};
}

} // namespace

PathIdentity identify(const QString &path) {
    PathIdentity identity;
    for (const QString &step : prefixes(path))
        identity.chain.push_back(idNoFollow(step));
    const NativeString real = finalPath(toNative(path));
    if (!real.empty())
        identity.target = idNoFollow(fromNative(real));
    return identity;
}

bool sameAsListed(const QString &path, const PathIdentity &recorded) {
    return !recorded.known() || identify(path) == recorded;
}

QString changedSinceScan(const QString &path) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": changed since the scan");
}

bool linkBelow(const QStringList &bases, const QString &path) {
    const QStringList steps = prefixes(path);
    qsizetype depth = 0; // how many of steps the base covers
    for (const QString &base : bases) {
        const QStringList under = prefixes(base);
        if (base.isEmpty() || under.size() <= depth || under.size() >= steps.size())
            continue;
        const auto same = [](const QString &a, const QString &b) {
            return QDir::cleanPath(QDir::fromNativeSeparators(a))
                       .compare(QDir::cleanPath(QDir::fromNativeSeparators(b)), kPathCase) == 0;
        };
        if (same(steps[under.size() - 1], under.last()))
            depth = under.size();
    }
    if (depth == 0)
        return false;
    for (qsizetype i = depth; i + 1 < steps.size(); ++i) {
        if (isLinkLike(toNative(steps[i])))
            return true;
    }
    return false;
}

} // namespace quenra::fs
