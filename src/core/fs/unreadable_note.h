#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace quenra::fs {

class WalkProgress;

// "3 folders could not be read: a, b, c, …" (the names given, "…" when there were more); empty
// for none. Said wherever a scan met folders it could not list: its figures count what could.
QString unreadableText(std::uint64_t count, const QStringList &first);
QString unreadableText(const WalkProgress &progress);

} // namespace quenra::fs
