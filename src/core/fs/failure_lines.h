#pragma once

#include <QString>
#include <QStringList>

namespace quenra::fs {

// The first few of a clean's failure lines ("path: reason"), one per line, and "and N more"
// when there were more: enough to act on without flooding a card.
QString failureLines(const QStringList &failures, int shown = 5);

} // namespace quenra::fs
