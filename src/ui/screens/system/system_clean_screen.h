#pragma once

#include "system/clean_category.h"

#include <QHash>
#include <QWidget>

#include <array>

class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class CleanSummary;
class Label;
class Spinner;
class SystemTargetCard;
class TabStrip;

// The System Clean destination: the clean targets by category, their sizes and a Clean action
// for each, with one action to clean everything. Builds and measures the targets on its first
// showing; everything it shows lives in the hub.
class SystemCleanScreen : public QWidget {
    Q_OBJECT
public:
    explicit SystemCleanScreen(AppProvider *hub, QWidget *parent = nullptr);

    TabStrip *tabs() const { return m_tabs; }
    SystemTargetCard *card(const QString &targetId) const { return m_cards.value(targetId); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showTab();
    void confirmClean(const QString &targetId);
    void confirmCleanAll();

    AppProvider *m_hub;
    bool m_started = false;
    Spinner *m_scanSpinner;
    Label *m_scanLabel;
    CleanSummary *m_cleanSummary;
    std::array<Label *, 4> m_summaryValues{};
    TabStrip *m_tabs;
    QStackedWidget *m_content;
    QVBoxLayout *m_cardColumn;
    QHash<QString, SystemTargetCard *> m_cards;
};

} // namespace quenra::ui
