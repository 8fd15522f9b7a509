#include "fastscan/suggested_location_filter.h"

#include "fastscan/fast_scan_service.h"
#include "fs/path_forms.h"
#include "fs/path_text.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "platform/environment.h"

#include <QDir>

namespace quenra {

namespace {

// Clean, '/'-separated, with short (8.3) names in their long form, so that one folder has one text.
QString comparable(const QString &path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(fs::fromNative(fs::longNames(fs::toNative(path)))));
}

// Must see the path before cleaning, because cleanPath in comparable folds ".." away.
bool hasDotComponent(const QString &path) {
    for (const QString &name : QDir::fromNativeSeparators(path).split(u'/')) {
        if (name == u"." || name == u"..")
            return true;
    }
    return false;
}

} // namespace

SuggestedLocationFilter::SuggestedLocationFilter(const fs::ProtectedLocations &guard) : m_guard(guard) {
    for (const QString &root : {platform::userProfile(), platform::tempDir(), platform::localAppData(),
                                platform::roamingAppData()}) {
        if (!fs::isFullPath(root))
            continue;
        m_roots << comparable(root);
        // Locations are judged where they lead: the roots too, as the system names them.
        const QString real = fs::fromNative(fs::finalPath(fs::toNative(root)));
        if (!real.isEmpty())
            m_roots << comparable(real);
    }
}

bool SuggestedLocationFilter::liesInRoots(const QString &path) const {
    const QString candidate = comparable(path);
    for (const QString &root : m_roots) {
        // The added slash stops the root /home/al from admitting /home/alice; a root already
        // ending in one gets no second.
        if (candidate.compare(root, fs::kPathCase) == 0 ||
            candidate.startsWith(root.endsWith(u'/') ? root : root + u'/', fs::kPathCase))
            return true;
    }
    return false;
}

QString SuggestedLocationFilter::take(const QString &location) {
    if (location.trimmed().isEmpty())
        return {};
    const QString path = FastScanService::_expandPath(location);
    const bool written = fs::outsidePathFault(location).isEmpty() && fs::isFullPath(path) &&
                         !hasDotComponent(path) && liesInRoots(path) && !m_guard.isProtected(path);
    if (!written) {
        ++m_ignored;
        return {};
    }
    // Every component resolved, links and junctions included: "~/data" that leads to another
    // disk or to a system folder is judged as that place, and the finding names it.
    const QString real = fs::fromNative(fs::finalPath(fs::toNative(path)));
    if (real.isEmpty())
        return {}; // not there: nothing to find, nothing refused
    if (liesInRoots(real) && !m_guard.isProtected(real))
        return real;
    ++m_ignored;
    return {};
}

QString SuggestedLocationFilter::ignoredText(int count) {
    if (count <= 0)
        return {};
    if (count == 1)
        return QStringLiteral("1 suggested location was ignored");
    return QStringLiteral("%1 suggested locations were ignored").arg(count);
}

} // namespace quenra
