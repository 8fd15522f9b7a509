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

class ElidedLabel;
class EmptyState;
class GradientButton;
class HomeScreen;
class Label;
class PathField;
class StorageBarWidget;
class StorageTreemap;

// The Storage destination: a folder to analyse, "Analyze", and its entries largest first as
// bars relative to the largest, beside a treemap of the same result. While measuring it shows how far the
// measuring has come.
class StorageScreen : public QWidget {
    Q_OBJECT
public:
    StorageScreen(AppProvider *hub, HomeScreen *home, QWidget *parent = nullptr);
    QList<StorageBarWidget *> rows() const;
    StorageTreemap *treemap() const { return m_treemap; }

private:
    void refresh();
    // Adds the next few rows of m_shown and comes back for the rest on a later turn of the
    // event loop, so that a long result never holds the window up in one piece.
    void addRows(quint64 generation);
    // The breadcrumb over the treemap: the analysed folder and the folders drilled into.
    void showTrail();

    AppProvider *m_hub;
    PathField *m_path;
    GradientButton *m_analyze;
    Label *m_info;
    EmptyState *m_empty = nullptr;
    QStackedWidget *m_body;
    ElidedLabel *m_progress;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    StorageTreemap *m_treemap;
    QHBoxLayout *m_crumbs;
    QList<StorageItem> m_shown; // what the rows are made from
    quint64 m_generation = 0;   // a newer result stops the rows of an older one
};

} // namespace quenra::ui
