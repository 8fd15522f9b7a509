#pragma once

#include <QString>
#include <QStringList>

namespace quenra::fs {

// The first few of a clean's failure lines ("path: reason"), one per line, and "and N more"
// when there were more: enough to act on without flooding a card.
QString failureLines(const QStringList &failures, int shown = 5);

// "3 folders could not be read: a, b, c, …" for a walk that met count unreadable folders and
// named first of them; empty for none.
QString unreadableFoldersLine(quint64 count, const QStringList &first);

} // namespace quenra::fs
