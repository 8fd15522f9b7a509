#pragma once

#include <QString>

namespace quenra::ui {

// The names of everyday actions in the words of the user's own desktop, picked in one place
// so every screen and menu says the same thing.
enum class Desktop { windows, other };

// The desktop this build runs on.
Desktop currentDesktop();

// The action that opens the file manager at an entry: "Show in Explorer" on Windows.
QString showInFileManagerText(Desktop desktop = currentDesktop());

// A deletion's action: "Move to Recycle Bin" when it goes to the bin, else `permanent`
// ("Delete", or a longer form such as "Delete file" where a screen names the thing).
QString deleteActionText(bool toRecycleBin, const QString &permanent = QStringLiteral("Delete"));

} // namespace quenra::ui
