/*
 * Builds the scan summary's widgets once in the constructor, then lets set() show, hide, recolour
 * and rewrite them. The labels and their visibility are the state: the text getters read them
 * back, so no separate copy can drift from what is on screen. The dot repaints itself from the
 * pulse animation that is handed in.
 */
#include "screens/projects/status_bar.h"

#include "glyph.h"
#include "kit/label.h"
#include "kit/plural.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace quenra::ui {

namespace {

// An 8-pixel dot whose opacity follows the home screen's pulse.
class PulseDot : public QWidget {
public:
    // The pulse may be null; the dot then has nothing to follow and paints at full opacity.
    PulseDot(const QVariantAnimation *pulse, QWidget *parent) : QWidget(parent), m_pulse(pulse) {
        setFixedSize(8, 8);
        if (pulse)
            connect(pulse, &QVariantAnimation::valueChanged, this, [this] {
                // The pulse may keep ticking after a scan ends, when set() has hidden the dot, so
                // those ticks ask for no repaint.
                if (isVisible())
                    update();
            });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setOpacity(m_pulse ? m_pulse->currentValue().toDouble() : 1.0);
        p.setBrush(Palette::primary);
        p.drawEllipse(QRectF(rect()));
    }

private:
    // Borrowed, not owned: paintEvent reads it directly, so it has to outlive the dot.
    const QVariantAnimation *m_pulse;
};

} // namespace

StatusBar::StatusBar(const QVariantAnimation *pulse, QWidget *parent)
    : Card(Palette::surface, Palette::border, 10, parent) {
    setObjectName(QStringLiteral("statusBar"));
    m_dot = new PulseDot(pulse, this);
    m_dot->setObjectName(QStringLiteral("pulseDot"));
    m_check = new GlyphLabel(QStringLiteral("check_circle"), 16, Palette::completed, this);
    m_state = new Label(QString(), 13, 600, Palette::primary, this);
    m_state->setObjectName(QStringLiteral("scanState"));
    m_count = new Label(QString(), 13, 400, Palette::textSmall, this);
    m_count->setObjectName(QStringLiteral("projectCount"));

    // Bullet, icon and text sit in one container, so a single setVisible() in set() removes all
    // three together.
    m_reclaim = new QWidget(this);
    auto *reclaimRow = new QHBoxLayout(m_reclaim);
    reclaimRow->setContentsMargins(0, 0, 0, 0);
    reclaimRow->setSpacing(8);
    reclaimRow->addWidget(new Label(QStringLiteral("•"), 13, 400, Palette::textSmall, m_reclaim));
    reclaimRow->addWidget(
        new GlyphLabel(QStringLiteral("cleaning_services"), 15, Palette::reclaimable, m_reclaim));
    m_reclaimText = new Label(QString(), 13, 600, Palette::reclaimable, m_reclaim);
    m_reclaimText->setObjectName(QStringLiteral("reclaimable"));
    reclaimRow->addWidget(m_reclaimText);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_state);
    row->addSpacing(8);
    row->addWidget(m_count);
    row->addWidget(m_reclaim);
    row->addStretch(1);
}

void StatusBar::set(bool isScanning, int count, const QString &reclaimable) {
    m_dot->setVisible(isScanning);
    m_check->setVisible(!isScanning);
    m_state->setText(isScanning ? QStringLiteral("Scanning...") : QStringLiteral("Scan complete"));
    m_state->setColor(isScanning ? Palette::primary : Palette::completed);
    m_count->setText(countOf(count, QStringLiteral("project"), QStringLiteral("projects")) +
                     QStringLiteral(" found"));
    // The test is on the formatted text, so the caller's wording for zero has to stay exactly "0
    // B". With "1.2 GB" the part shows and reads "1.2 GB reclaimable".
    const bool showReclaim = reclaimable != QLatin1String("0 B");
    m_reclaim->setVisible(showReclaim);
    m_reclaimText->setText(reclaimable + QStringLiteral(" reclaimable"));
}

QString StatusBar::stateText() const {
    return m_state->text();
}

QString StatusBar::countText() const {
    return m_count->text();
}

// isHidden() follows what set() asked for, while isVisible() would also be false whenever the
// window itself is not on screen.
QString StatusBar::reclaimableText() const {
    return m_reclaim->isHidden() ? QString() : m_reclaimText->text();
}

} // namespace quenra::ui
