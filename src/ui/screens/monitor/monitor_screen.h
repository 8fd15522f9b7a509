#pragma once

#include "monitor/system_stats.h"

#include <QList>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class DiskBar;
class GaugeCard;
class GradientButton;
class GlyphLabel;
class Label;
class MiniChart;
class ScreenHeader;

// Green below 50 %, orange below 80 %, red from 80 % (and for a figure that is not a number).
QColor loadColor(double percent);

// The latest sample as two gauges, one bar per disk and, from three samples on, a chart of the
// recent history. Updated in place on every sample.
class MonitorBody : public QWidget {
    Q_OBJECT
public:
    explicit MonitorBody(QWidget *parent = nullptr);

    void setSample(const SystemStats &stats, const QList<SystemStats> &history);

    // Megabytes as a memory amount: "1023 MB", "1.0 GB".
    static QString _fmt(qint64 megabytes);

private:
    GaugeCard *m_cpu;
    GaugeCard *m_ram;
    QVBoxLayout *m_disks;
    QList<DiskInfo> m_shownDisks;
    bool m_disksBuilt = false;
    Label *m_historyTitle;
    MiniChart *m_chart;
};

// Processor, memory and disk use, sampled every three seconds by the hub; Pause and Resume.
// Opening it starts the monitor when it is stopped; leaving it does not stop it.
class MonitorScreen : public QWidget {
    Q_OBJECT
public:
    explicit MonitorScreen(AppProvider *hub, QWidget *parent = nullptr);

private:
    void refresh();

    AppProvider *m_hub;
    ScreenHeader *m_header;
    GlyphLabel *m_statusDot;
    Label *m_statusText;
    GradientButton *m_pauseButton;
    GradientButton *m_resumeButton;
    QStackedWidget *m_body;
    MonitorBody *m_monitorBody;
};

} // namespace quenra::ui
