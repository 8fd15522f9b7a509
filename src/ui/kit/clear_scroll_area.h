#pragma once

class QScrollArea;
class QWidget;

namespace quenra::ui {

// A frameless scroll area around content that lets the page background show through, as
// every scrolling part of the screens does. Callers add their own scroll-bar policies and size.
QScrollArea *makeClearScrollArea(QWidget *content, QWidget *parent = nullptr);

} // namespace quenra::ui
