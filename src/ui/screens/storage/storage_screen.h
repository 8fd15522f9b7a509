#pragma once

#include "storage/storage_item.h"

#include <QWidget>

class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CheckBox;
class ElidedLabel;
class EmptyState;
class FlowLayout;
class HomeScreen;
class Label;
class PathField;
class ScanControls;
class StorageBarWidget;
class StorageTreemap;
class TableSourceNote;

// The Storage destination: a folder to analyse, "Analyze" (and "Stop" while measuring), and
// the entries of the folder the treemap shows, largest first, as bars of their share of that
// folder, beside the treemap and its legend. While measuring it shows how far the measuring has
// come. Sizes are lengths, or bytes on disk when "Size on disk" is ticked.
class StorageScreen : public QWidget {
    Q_OBJECT
public:
    StorageScreen(AppProvider *hub, HomeScreen *home, QWidget *parent = nullptr);
    QList<StorageBarWidget *> rows() const;
    StorageTreemap *treemap() const { return m_treemap; }

private:
    void refresh();
    // The list follows the entries the treemap shows.
    void showList();
    void showLegend();
    // Adds the next few rows of m_shown and comes back for the rest on a later turn of the
    // event loop, so that a long result never holds the window up in one piece.
    void addRows(quint64 generation);
    // The breadcrumb over the treemap: the analysed folder and the folders drilled into.
    void showTrail();

    AppProvider *m_hub;
    PathField *m_path;
    ScanControls *m_controls;
    CheckBox *m_onDisk;
    Label *m_info;
    TableSourceNote *m_source;
    Label *m_leftOut;
    FlowLayout *m_legend;
    EmptyState *m_empty = nullptr;
    QStackedWidget *m_body;
    ElidedLabel *m_progress;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    StorageTreemap *m_treemap;
    QHBoxLayout *m_crumbs;
    QList<StorageItem> m_shown; // what the rows are made from
    qint64 m_shownWhole = -1;   // the size their shares are of
    bool m_shownOnDisk = false;
    quint64 m_generation = 0;   // a newer result stops the rows of an older one
};

} // namespace quenra::ui
