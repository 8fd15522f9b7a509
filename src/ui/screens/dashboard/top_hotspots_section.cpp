/*
 * Shows the front of the hub's storage items as bar rows under a title. Refreshes compare that
 * slice with the one last shown and rebuild the rows only when it differs.
 */
#include "screens/dashboard/top_hotspots_section.h"

#include "hub/app_provider.h"
#include "kit/hub_redraw.h"
#include "kit/section_title.h"
#include "screens/storage/storage_bar_widget.h"

#include <QVBoxLayout>

namespace quenra::ui {

TopHotspotsSection::TopHotspotsSection(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("topHotspots"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_column->addWidget(new SectionTitle(QStringLiteral("Top Storage Hotspots"), this));
    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void TopHotspotsSection::refresh() {
    const QList<StorageItem> first = m_hub->storageItems.mid(0, kShown);
    setVisible(!first.isEmpty());
    // Visibility is already set by now; equal items mean the rows can stay as they are.
    if (first == m_shown)
        return;
    for (StorageBarWidget *row : std::as_const(m_rows)) {
        m_column->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // The first item's size is the scale for every bar, so this relies on the hub's list starting
    // with its largest.
    const qint64 maxSize = first.isEmpty() ? 0 : first.first().size;
    for (qsizetype i = 0; i < first.size(); ++i) {
        auto *row = new StorageBarWidget(first.at(i), maxSize, int(i), this);
        m_column->addWidget(row);
        m_rows << row;
    }
    m_shown = first;
}

} // namespace quenra::ui
