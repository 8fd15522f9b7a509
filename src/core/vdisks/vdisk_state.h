#pragma once

#include "hub/scan_run.h"
#include "hub/scan_state.h"
#include "vdisks/vdisk_compactor.h"
#include "vdisks/virtual_disk.h"

#include <optional>

namespace quenra {

// What the hub knows of the virtual disks: the listing and the compaction under way.
struct VDiskState {
    ScanState state = ScanState::idle;
    QList<VirtualDisk> items; // in the order found
    QString error;            // what could not be asked (the registry); empty otherwise
    RunSlot run;
    bool dockerRunning = false;
    QList<DockerCategory> dockerCategories; // only while Docker runs

    bool compacting = false;
    CompactionProgress progress; // of the compaction under way
    std::optional<CompactionReport> lastReport;
};

} // namespace quenra
