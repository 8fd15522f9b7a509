#pragma once

#include "emulators/emulator_item.h"
#include "kit/busy_buttons.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CleanSummary;

class Badge;
class EmptyState;
class GradientButton;
class Label;
class LinearProgress;
class ScreenHeader;

// Android emulator and SDK data grouped by kind, with a scan button and a confirmed delete
// per item. Keeps nothing of its own; redraws from the hub.
class EmulatorScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmulatorScreen(AppProvider *hub, QWidget *parent = nullptr);

    // Opens the confirmation for one item; "Delete" there starts the delete.
    void _confirmDelete(const EmulatorItem &item);

private:
    void refresh();

    AppProvider *m_hub;
    ScreenHeader *m_header;
    Badge *m_totalPill;
    std::unique_ptr<BusyButtons> m_scanButtons;
    Label *m_scanError;
    LinearProgress *m_progress;
    QStackedWidget *m_body;
    Label *m_emptyText;
    CleanSummary *m_cleanSummary;
    QVBoxLayout *m_sections;
    QList<EmulatorItem> m_shown; // what the cards were made from
    bool m_built = false;
};

} // namespace quenra::ui
