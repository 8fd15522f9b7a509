#pragma once

#include "storage/storage_item.h"

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class ElidedLabel;
class GradientButton;
class HomeScreen;
class Label;
class PathField;
class StorageBarWidget;

// The Storage destination: a folder to analyse, "Analyze", and its entries largest first as
// bars relative to the largest. While measuring it shows how far the measuring has come.
class StorageScreen : public QWidget {
    Q_OBJECT
public:
    StorageScreen(AppProvider *hub, HomeScreen *home, QWidget *parent = nullptr);
    QList<StorageBarWidget *> rows() const;

private:
    void refresh();

    AppProvider *m_hub;
    PathField *m_path;
    GradientButton *m_analyze;
    Label *m_info;
    QStackedWidget *m_body;
    ElidedLabel *m_progress;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<StorageItem> m_shown; // what the rows were made from
};

} // namespace quenra::ui
