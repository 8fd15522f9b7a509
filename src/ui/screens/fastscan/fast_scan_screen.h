#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
struct FastScanItem;
} // namespace quenra

namespace quenra::ui {

class Badge;
class Card;
class CleanSummary;
class GradientButton;
class EmptyState;
class FilterChip;
class Label;
class OutlineButton;
class FastScanRow;

// Runs the fast scan, lists its findings as they arrive, filters, selects and cleans them, and
// offers the AI assistant and the shared locations. Keeps no results of its own.
class FastScanScreen : public QWidget {
    Q_OBJECT
public:
    explicit FastScanScreen(AppProvider *hub, QWidget *parent = nullptr);

    // The colours a safety and a category text are shown in.
    static QColor safetyColor(const QString &safety);
    static QColor categoryColor(const QString &category);
    static QString safetyGlyph(const QString &safety);

private:
    void redraw();
    void confirmClean();
    void openDetails(int index);

    AppProvider *m_hub;
    Label *m_subtitle;
    CleanSummary *m_cleanSummary;
    Badge *m_selectedPill;
    GradientButton *m_scan;
    GradientButton *m_stop;
    OutlineButton *m_selectSafe;
    OutlineButton *m_deselect;
    OutlineButton *m_clean;
    QWidget *m_helpers; // AI Suggest and Community Paths
    OutlineButton *m_aiSuggest;
    OutlineButton *m_community;
    QProgressBar *m_progress;
    Label *m_ignored;
    Card *m_aiBox;
    Label *m_aiText;
    QWidget *m_chipRow;
    QList<FilterChip *> m_chips;
    QStackedWidget *m_body;
    EmptyState *m_empty = nullptr;
    QVBoxLayout *m_list;
    QList<FastScanRow *> m_rows;
};

} // namespace quenra::ui
