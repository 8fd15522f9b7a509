#pragma once

#include "storage/storage_item.h"

#include <QWidget>

class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class StorageBarWidget;

// The dashboard's "Top Storage Hotspots": the first five hotspots as bars relative to the
// largest. Hidden while there are none.
class TopHotspotsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShown = 5;
    explicit TopHotspotsSection(AppProvider *hub, QWidget *parent = nullptr);
    QList<StorageBarWidget *> rows() const { return m_rows; }

private:
    void refresh();

    AppProvider *m_hub;
    QVBoxLayout *m_column;
    QList<StorageBarWidget *> m_rows;
    QList<StorageItem> m_shown;
};

} // namespace quenra::ui
