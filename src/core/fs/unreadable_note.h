#pragma once

#include <QString>

namespace quenra::fs {

class WalkProgress;

// What a walk noted it could not read, as unreadableFoldersLine says it ("3 folders could not be
// read: a, b, c, …"); empty for none.
QString unreadableText(const WalkProgress &progress);

} // namespace quenra::fs
