/*
 * Turns a project's fields into display text and JSON.
 */
#include "projects/flutter_project.h"

#include "fs/format_bytes.h"

namespace quenra {

QString FlutterProject::buildSizeFormatted() const {
    return formatBytes(buildSize);
}

Json FlutterProject::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["path"] = toStd(path);
    j["buildSize"] = buildSize;
    // The text carries no zone offset, and an invalid date gives an empty string.
    j["lastModified"] = toStd(lastModified.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    return j;
}

} // namespace quenra
