/*
 * Makes the warning line and fills it from a scan's progress, its visibility following whether
 * there is any text.
 */
#include "kit/unreadable_label.h"

#include "fs/unreadable_note.h"
#include "fs/walk_progress.h"
#include "kit/label.h"
#include "theme.h"

namespace quenra::ui {

Label *unreadableLabel(QWidget *parent) {
    auto *label = new Label(QString(), 12, 500, Palette::orange, parent);
    label->setObjectName(QStringLiteral("unreadableNote"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until showUnreadable() has a text, so the empty line takes no room in a layout.
    label->hide();
    return label;
}

void showUnreadable(Label *label, const fs::WalkProgress *progress) {
    const QString text = progress ? fs::unreadableText(*progress) : QString();
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace quenra::ui
