#pragma once

class QWidget;

namespace quenra::fs {
class WalkProgress;
}

namespace quenra::ui {

class Label;

// A line under a scan's controls saying which folders the scan could not read ("3 folders could
// not be read: …"), so that figures counting only what could be read are not taken for whole.
Label *unreadableLabel(QWidget *parent);
// Shows what progress noted, or hides the line when it noted nothing (or there is none).
void showUnreadable(Label *label, const fs::WalkProgress *progress);

} // namespace quenra::ui
