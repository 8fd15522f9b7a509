#pragma once

#include "kit/busy_buttons.h"
#include "vdisks/virtual_disk.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class Badge;
class CheckBox;
class CleanSummary;
class GradientButton;
class EmptyState;
class Label;
class LinearProgress;
class ScreenHeader;

// The virtual disks of WSL distributions and Docker Desktop as cards, Docker's prunable
// categories while it runs, and the compaction: confirmed, then followed step by step, then
// before -> after. Keeps only the user's ticks; everything else is redrawn from the hub.
class VDiskScreen : public QWidget {
    Q_OBJECT
public:
    explicit VDiskScreen(AppProvider *hub, QWidget *parent = nullptr);

    // Opens the confirmation for these disks; "Compact" there starts the road.
    void _confirmCompact(const QList<VirtualDisk> &disks);

private:
    void refresh();
    void rebuildCards();
    void rebuildCategories();

    AppProvider *m_hub;
    ScreenHeader *m_header;
    CleanSummary *m_cleanSummary;
    Badge *m_totalPill;
    std::unique_ptr<BusyButtons> m_scanButtons;
    GradientButton *m_compactAll;
    Label *m_scanError;
    LinearProgress *m_scanProgress;
    QWidget *m_stepPanel;
    Label *m_stepTitle;
    Label *m_stepLine;
    QWidget *m_resultPanel;
    QVBoxLayout *m_resultLines;
    QWidget *m_dockerPanel;
    QVBoxLayout *m_categoryRows;
    CheckBox *m_trim;
    EmptyState *m_emptyState;
    Label *m_emptyText;
    QVBoxLayout *m_cards;
    QHash<QString, bool> m_ticked; // Docker category id -> pruned first
    QList<VirtualDisk> m_shownDisks;
    QList<DockerCategory> m_shownCategories;
    bool m_shownCompacting = false;
    bool m_built = false;
};

} // namespace quenra::ui
