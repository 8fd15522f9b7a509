#pragma once

// Moving one entry into the Recycle Bin (the desktop trash elsewhere) and back, by the
// identities checked rather than by path: the move starts from the entry's folder held open,
// and what lands in the bin, or back in the folder, is checked to be the entry meant. A folder
// or bin entry swapped meanwhile (for a link, another folder, another file) is never moved.

#include "fs/file_status.h"
#include "fs/remove_tree.h"

#include <QString>

namespace quenra::fs {

struct TrashOutcome {
    bool moved = false;
    bool binRefused = false; // the bin cannot take it here; nothing was moved
    QString binPath;         // where the bin keeps it now
    FileId identity;         // the entry in the bin, as it was checked there
    FileId parent;           // the folder it was taken from
    QString error;           // why nothing was moved; empty when moved
};

// Moves path into the bin. When known, path must still be expected and its folder
// expectedParent; hooks (tests) may act just before the folder is opened and before the move.
TrashOutcome moveToTrash(const QString &path, FileId expected, FileId expectedParent,
                         const RemoveHooks *hooks = nullptr);

// Puts the bin's entry at inBin back at original (both identities known): only when that entry is identity and the
// folder original lies in is parent (opened without following a link). Never replaces
// anything; on any doubt nothing moves. Returns why it failed; empty on success.
QString restoreFromTrash(const QString &inBin, FileId identity, const QString &original, FileId parent,
                         const RemoveHooks *hooks = nullptr);

// The hooks every move and restore without hooks of its own uses; tests drive races with them.
void setTrashTestHooks(const RemoveHooks *hooks);

namespace trash_detail {
// Shared by the per-OS moves.
const RemoveHooks *hooksFor(const RemoveHooks *given);
enum class RestoreRefusal { Unidentified, Gone, EntryChanged, FolderChanged, Exists };
QString restoreRefusal(RestoreRefusal why, const QString &original);
} // namespace trash_detail

// The bin's note for the entry at inBin (Windows: the $I file beside the $R file; elsewhere the
// freedesktop info/NAME.trashinfo beside files/).
QString trashNotePath(const QString &inBin);

} // namespace quenra::fs
