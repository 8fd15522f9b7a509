#pragma once

#include "kit/busy_buttons.h"
#include "startup/startup_entry.h"

#include <QList>
#include <QWidget>

#include <memory>

#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class GradientButton;
class Label;
class ScreenHeader;

// The programs started at log-on, filtered by where they come from, each row opening to its
// details. Read-only: nothing here changes an entry.
class StartupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupScreen(AppProvider *hub, QWidget *parent = nullptr);

    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);

private:
    void refresh();
    void rebuildRows();

    AppProvider *m_hub;
    QString m_filter = QStringLiteral("All");
    ScreenHeader *m_header;
    std::unique_ptr<BusyButtons> m_refreshButtons;
    std::vector<QWidget *> m_chips;
    Label *m_loadError;
    QStackedWidget *m_body;
    QVBoxLayout *m_rows;
    // What the rows were last made from, so that unrelated notifications keep them (and their
    // open details) as they are.
    QList<StartupEntry> m_shown;
    QString m_shownFilter;
};

} // namespace quenra::ui
