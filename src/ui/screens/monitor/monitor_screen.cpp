/*
 * Shows the processor, memory and disk load with a short history, and lets the user pause and
 * resume the sampling. The samples come from the hub: refresh() hands the latest one and the
 * history to MonitorBody::setSample(), which updates the two gauges, rebuilds the disk cards when
 * the disks changed and passes the history to the chart. Until a first sample exists, a spinner
 * page stands in for the body. The pause and resume buttons only call the hub; the status line and
 * the buttons change in the next refresh().
 */
#include "screens/monitor/monitor_screen.h"

#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/card.h"
#include "kit/clear_scroll_area.h"
#include "kit/elided_label.h"
#include "kit/fill_bar.h"
#include "kit/gauge.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/screen_header.h"
#include "kit/spinner.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quenra::ui {

namespace {

// Written as 0xAARRGGBB. This QColor constructor ignores the alpha byte, so a translucent variant
// has to be made separately, as the chart does for its shaded areas.
const QColor kAccent{0xFF009688};
// Used for both the chart line and its legend entry, so the two always match; the same goes for
// the RAM colour.
const QColor kCpuSeries{0xFF00BCD4};
const QColor kRamSeries{0xFF9C27B0};

Label *sectionCaption(const QString &text, QWidget *parent) {
    auto *label = new Label(text, 11, 700, Palette::whiteAlpha(0.4), parent);
    label->setLetterSpacing(1.2);
    return label;
}

} // namespace

// Colours the gauges and the disk cards. Each limit belongs to the higher level: 49.9 is green, 50
// and 79.9 are orange. The value is compared unrounded, so a gauge at 79.6 reads 80% and is still
// orange.
QColor loadColor(double percent) {
    if (percent < 50)
        return Palette::green;
    if (percent < 80)
        return Palette::orange;
    return Palette::red; // from 80, and NaN, which compares false above
}

// A gauge with its icon and rounded percentage inside, the label and a detail line below.
class GaugeCard : public Card {
public:
    // Starts at 0 in green with empty texts; setValues() brings the first real figures.
    GaugeCard(const QString &label, const QString &icon, QWidget *parent)
        : Card(Palette::surface, Palette::border, 16, parent) {
        setObjectName(QStringLiteral("gauge") + label);
        m_gauge = new Gauge(0, Palette::green, 100, this);
        m_icon = new GlyphLabel(icon, 20, Palette::green, m_gauge);
        m_percent = new Label(QString(), 16, 700, Palette::green, m_gauge);
        m_percent->setObjectName(QStringLiteral("gaugePercent"));
        m_percent->setAlignment(Qt::AlignCenter);
        // The layout sits on the gauge itself, so the icon and the percentage lie on top of it,
        // and the equal stretches above and below keep them centred.
        auto *inside = new QVBoxLayout(m_gauge);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(0);
        inside->addStretch(1);
        inside->addWidget(m_icon, 0, Qt::AlignHCenter);
        inside->addWidget(m_percent, 0, Qt::AlignHCenter);
        inside->addStretch(1);
        m_detail = new Label(QString(), 11, 400, Palette::whiteAlpha(0.45), this);
        m_detail->setObjectName(QStringLiteral("gaugeDetail"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 18, 16, 16);
        column->setSpacing(6);
        column->addWidget(m_gauge, 0, Qt::AlignHCenter);
        column->addSpacing(4);
        column->addWidget(new Label(label, 14, 700, Palette::white, this), 0, Qt::AlignHCenter);
        column->addWidget(m_detail, 0, Qt::AlignHCenter);
    }

    // Works out the colour once and gives it to the gauge, the icon and the percentage, so the
    // three cannot disagree. The detail line keeps its faint white.
    void setValues(double percent, const QString &detail) {
        const QColor color = loadColor(percent);
        m_gauge->setValue(percent, color);
        m_icon->setColor(color);
        // Rounds to a whole number, so 49.6 reads 50%. NaN is shown as 0 because lround() has no
        // defined result for it; loadColor() still makes it red.
        m_percent->setText(QString::number(std::isnan(percent) ? 0 : std::lround(percent)) + u'%');
        m_percent->setColor(color);
        m_detail->setText(detail);
    }

private:
    Gauge *m_gauge;
    GlyphLabel *m_icon;
    Label *m_percent;
    Label *m_detail;
};

// One fixed disk: name, label, used and total, the share used as a thin bar, free space.
class DiskBar : public Card {
public:
    // The figures are fixed when the card is made and there is no way to update them.
    // MonitorBody::setSample() replaces the cards when the disks change.
    DiskBar(const DiskInfo &disk, QWidget *parent) : Card(Palette::surface, Palette::border, 12, parent) {
        setObjectName(QStringLiteral("diskBar"));
        const double used = disk.usedPercent();
        const QColor color = loadColor(used);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new GlyphLabel(QStringLiteral("storage"), 18, color, this));
        top->addWidget(new Label(disk.drive + QStringLiteral("  "), 13, 700, Palette::white, this));
        // A long volume label gives way to the figures after it.
        auto *label = new ElidedLabel(disk.label, 12, 400, Palette::whiteAlpha(0.45), 1, this);
        label->setVisible(!disk.label.isEmpty());
        top->addWidget(label, 1);
        top->addWidget(new Label(QStringLiteral("%1 / %2 GB").arg(disk.usedGB()).arg(disk.totalGB), 12, 400,
                                 Palette::whiteAlpha(0.45), this));
        auto *percent = new Label(QString::number(used, 'f', 1) + u'%', 13, 700, color, this);
        percent->setObjectName(QStringLiteral("diskPercent"));
        top->addWidget(percent);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);
        column->addLayout(top);
        // The bar takes a share and not a percentage: 62.5 percent used becomes 0.625.
        column->addWidget(new FillBar(used / 100.0, color, 0, 6, this));
        column->addWidget(new Label(QString::number(disk.freeGB) + QStringLiteral(" GB free"), 11, 400,
                                    Palette::whiteAlpha(0.35), this));
    }
};

// The history as two lines with shaded areas under them and three faint grid lines over them.
class MiniChart : public Card {
public:
    explicit MiniChart(QWidget *parent) : Card(Palette::surface, Palette::border, 12, parent) {
        setObjectName(QStringLiteral("historyChart"));
        setFixedHeight(140);
        // The legend is a child widget, so it is drawn over the chart that paintEvent() paints on
        // the card. The stretches hold it in the top right corner.
        auto *legend = new Card(Palette::whiteAlpha(0.04), Qt::transparent, 6, this);
        auto *legendRow = new QHBoxLayout(legend);
        legendRow->setContentsMargins(8, 4, 8, 4);
        legendRow->setSpacing(12);
        legendRow->addLayout(legendDot(kCpuSeries, QStringLiteral("CPU"), legend));
        legendRow->addLayout(legendDot(kRamSeries, QStringLiteral("RAM"), legend));
        auto *grid = new QVBoxLayout(this);
        grid->setContentsMargins(kInset, kInset, kInset, kInset);
        auto *top = new QHBoxLayout;
        top->addStretch(1);
        top->addWidget(legend);
        grid->addLayout(top);
        grid->addStretch(1);
    }

    // Only stores the samples and asks for a repaint. QList shares its data until one side
    // changes, so the copy is cheap even for each new sample.
    void setHistory(const QList<SystemStats> &history) {
        m_history = history;
        update();
    }

    // Draws into a rectangle from the origin to the given size, so the caller moves the painter
    // first. It works from its arguments alone and reads no member.
    static void paintChart(QPainter &p, const QSizeF &size, const QList<SystemStats> &history) {
        const qsizetype n = history.size();
        // A line needs two points, and a single sample would make the step below divide by zero.
        if (n <= 1)
            return;
        // The samples are spread evenly by their index, whatever time lies between them: 4 samples
        // on a width of 300 are 100 apart, with the first at the left edge and the last at the
        // right.
        const double w = size.width(), h = size.height(), step = w / double(n - 1);
        // Turns a percentage into a painter coordinate, where y grows downwards: at a height of
        // 112, 100 percent lies at 0, 25 at 84 and 0 at 112. NaN is replaced first, because
        // clamp() does not bring it into the range.
        const auto y = [h](double v) {
            return h - std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 100.0) / 100.0 * h;
        };
        // Gives the caller its pen, brush and render hints back at restore().
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // Draws one series; the value function picks the figure from a sample, so both series
        // share the scale and the spacing.
        const auto series = [&](const QColor &color, auto value) {
            QPainterPath line;
            line.moveTo(0, y(value(history[0])));
            for (qsizetype i = 1; i < n; ++i)
                line.lineTo(double(i) * step, y(value(history[i])));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.drawPath(line);
            // The area is the line continued down to the bottom right and bottom left corners and
            // closed. It is filled without a pen, since an outline would also run along the sides
            // and the bottom.
            QPainterPath area = line;
            area.lineTo(double(n - 1) * step, h);
            area.lineTo(0, h);
            area.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(color, 0.08));
            p.drawPath(area);
        };
        series(kCpuSeries, [](const SystemStats &s) { return s.cpuPercent; });
        // Drawn second, so the RAM line lies on top where the two cross.
        series(kRamSeries, [](const SystemStats &s) { return s.ramPercent(); });
        p.setPen(QPen(Palette::whiteAlpha(0.05), 1));
        // Uses the same conversion as the samples, so the grid lines mark exactly 25, 50 and 75
        // percent.
        for (double share : {25.0, 50.0, 75.0})
            p.drawLine(QPointF(0, y(share)), QPointF(w, y(share)));
        p.restore();
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        // The card paints its background first; called after the chart, it would cover it.
        Card::paintEvent(event);
        QPainter p(this);
        p.translate(kInset, kInset);
        // The inset comes off both sides: a card 400 wide and 140 high leaves 372 by 112 for the
        // chart.
        paintChart(p, QSizeF(width() - 2 * kInset, height() - 2 * kInset), m_history);
    }

private:
    // Shared by the legend's layout and the painted chart, so both keep the same distance from the
    // card's edge.
    static constexpr int kInset = 14;

    // The returned layout has no parent yet; the addLayout() call at the caller takes it over. The
    // two labels belong to the given parent widget.
    static QLayout *legendDot(const QColor &color, const QString &label, QWidget *parent) {
        auto *row = new QHBoxLayout;
        row->setSpacing(5);
        row->addWidget(new GlyphLabel(QStringLiteral("circle"), 8, color, parent));
        row->addWidget(new Label(label, 10, 600, color, parent));
        return row;
    }

    QList<SystemStats> m_history;
};

MonitorBody::MonitorBody(QWidget *parent) : QWidget(parent) {
    m_cpu = new GaugeCard(QStringLiteral("CPU"), QStringLiteral("memory"), this);
    m_ram = new GaugeCard(QStringLiteral("RAM"), QStringLiteral("storage"), this);
    auto *gauges = new QHBoxLayout;
    gauges->setSpacing(16);
    gauges->addWidget(m_cpu, 1);
    gauges->addWidget(m_ram, 1);
    // Left empty here, it holds the place between the caption and the history; setSample() fills
    // it with one card per disk.
    m_disks = new QVBoxLayout;
    m_disks->setSpacing(10);
    m_historyTitle = sectionCaption(QString(), this);
    m_historyTitle->setObjectName(QStringLiteral("historyTitle"));
    m_chart = new MiniChart(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, Metrics::pagePadding);
    column->setSpacing(14);
    column->addLayout(gauges);
    column->addWidget(sectionCaption(QStringLiteral("DISK USAGE"), this));
    column->addLayout(m_disks);
    column->addWidget(m_historyTitle);
    column->addWidget(m_chart);
    column->addStretch(1);
}

QString MonitorBody::_fmt(qint64 megabytes) {
    if (megabytes < 1024)
        return QString::number(megabytes) + QStringLiteral(" MB");
    return QString::number(double(megabytes) / 1024.0, 'f', 1) + QStringLiteral(" GB");
}

// Updates the gauges and the chart in place on each call, while the disk cards are made anew only
// when needed.
void MonitorBody::setSample(const SystemStats &stats, const QList<SystemStats> &history) {
    m_cpu->setValues(stats.cpuPercent, QString::number(stats.cpuPercent, 'f', 1) + u'%');
    m_ram->setValues(stats.ramPercent(),
                     _fmt(stats.ramUsedMB) + QStringLiteral(" / ") + _fmt(stats.ramTotalMB));
    // The cards are kept while the disks equal the ones already shown. The flag lets the first
    // call through, when m_shownDisks has not been set from a sample yet.
    if (!m_disksBuilt || stats.disks != m_shownDisks) {
        m_disksBuilt = true;
        m_shownDisks = stats.disks;
        // takeAt() only detaches an item and returns null once the layout is empty, which ends the
        // loop. The item does not own its widget, so both are deleted, the widget first because it
        // is reached through the item.
        while (QLayoutItem *old = m_disks->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        for (const DiskInfo &disk : stats.disks)
            m_disks->addWidget(new DiskBar(disk, this));
    }
    // The history appears from the third sample on, although paintChart() could already draw two.
    // The title and the chart are shown and hidden together.
    const bool chart = history.size() > 2;
    m_historyTitle->setVisible(chart);
    m_chart->setVisible(chart);
    m_historyTitle->setText(QStringLiteral("RECENT HISTORY (") + QString::number(history.size()) +
                            QStringLiteral(" samples)"));
    m_chart->setHistory(history);
}

MonitorScreen::MonitorScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("monitorScreen"));

    m_header =
        new ScreenHeader(QStringLiteral("monitor_heart"), QStringLiteral("System Monitor"), kAccent, this);
    // The status row added to the title column below takes the place of the subtitle.
    m_header->subtitleLabel()->hide();
    m_statusDot = new GlyphLabel(QStringLiteral("circle"), 8, Palette::green, this);
    m_statusText = new Label(QString(), 12, 500, Palette::green, this);
    m_statusText->setObjectName(QStringLiteral("monitorStatus"));
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(m_statusDot);
    status->addWidget(m_statusText);
    status->addStretch(1);
    m_header->titleColumn()->addLayout(status);
    // Both buttons exist from the start, and refresh() shows the one that fits the hub's state.
    m_pauseButton = new GradientButton(
        QStringLiteral("Pause"), QStringLiteral("pause"), [this] { m_hub->stopMonitor(); }, this);
    m_pauseButton->setObjectName(QStringLiteral("pauseButton"));
    m_pauseButton->setMinimumWidth(120);
    m_header->addTrailing(m_pauseButton);
    m_resumeButton = new GradientButton(
        QStringLiteral("Resume"), QStringLiteral("play_arrow"), [this] { m_hub->startMonitor(); }, this);
    m_resumeButton->setObjectName(QStringLiteral("resumeButton"));
    m_resumeButton->setMinimumWidth(120);
    m_header->addTrailing(m_resumeButton);

    auto *gathering = new QWidget(this);
    auto *gatheringLayout = new QVBoxLayout(gathering);
    gatheringLayout->addStretch(1);
    gatheringLayout->addWidget(new Spinner(36, kAccent, gathering), 0, Qt::AlignHCenter);
    gatheringLayout->addSpacing(12);
    auto *gatheringText =
        new Label(QStringLiteral("Gathering system data…"), 13, 400, Palette::whiteAlpha(0.45), gathering);
    gatheringText->setObjectName(QStringLiteral("gatheringText"));
    gatheringLayout->addWidget(gatheringText, 0, Qt::AlignHCenter);
    gatheringLayout->addStretch(1);

    m_monitorBody = new MonitorBody;
    m_monitorBody->setObjectName(QStringLiteral("monitorBody"));
    QScrollArea *scroll = makeClearScrollArea(m_monitorBody, this);

    m_body = new QStackedWidget(this);
    // refresh() picks the pages by number: 0 is the spinner, 1 the figures.
    m_body->addWidget(gathering);
    m_body->addWidget(scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(18);
    column->addWidget(m_header);
    column->addWidget(m_body, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    // Opening the screen starts the sampling, even if it had been paused before. The check avoids
    // a second start while it is running.
    if (!hub->monitoring)
        hub->startMonitor();
    // If the monitor was already running, nothing was started above, so this call fills the screen
    // without waiting for the next change.
    refresh();
}

void MonitorScreen::refresh() {
    const bool live = m_hub->monitoring;
    const QColor color = live ? Palette::green : Palette::red;
    m_statusDot->setColor(color);
    m_statusText->setColor(color);
    // The interval is fixed text and is not read from the hub, so it has to be changed here if the
    // sampling interval changes.
    m_statusText->setText(live ? QStringLiteral("LIVE — updating every 3s") : QStringLiteral("Paused"));
    m_pauseButton->setVisible(live);
    m_resumeButton->setVisible(!live);
    // Depends on whether a sample exists and not on live, so a paused monitor goes on showing its
    // last figures for as long as the hub holds them.
    if (m_hub->currentStats) {
        m_monitorBody->setSample(*m_hub->currentStats, m_hub->statsHistory);
        m_body->setCurrentIndex(1);
    } else {
        m_body->setCurrentIndex(0);
    }
}

} // namespace quenra::ui
