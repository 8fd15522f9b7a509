/*
 * Shows each drive's space, what the current findings would free there and what the Recycle Bin
 * holds. When the history revision moves, reread fetches the drives on a worker thread; the
 * watcher's finished signal stores the list and calls refresh. A hub notification also refreshes
 * at once, with the drives last read. refresh sorts the findings onto drives and rebuilds the
 * cards when a key made from the shown figures differs from the last one. The worker only returns
 * its list through the future, so widgets and members stay with the GUI thread.
 */
#include "screens/dashboard/drive_overview_section.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/card.h"
#include "kit/elided_label.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/section_title.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

namespace quenra::ui {

namespace {
const QColor kUsed = Palette::primary;
const QColor kReclaimable = Palette::reclaimable;
const QColor kReserved = Palette::textSmall;
const QColor kWritable = Palette::border;
} // namespace

DriveBar::DriveBar(QWidget *parent) : QWidget(parent) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DriveBar::setFigures(const DriveSpace &drive, qint64 reclaimable) {
    m_drive = drive;
    // Reclaimable space is drawn as the end of the used part, so it may not exceed it. The inner
    // max keeps the upper bound from dropping below 0, which std::clamp requires.
    m_reclaimable = std::clamp<qint64>(reclaimable, 0, std::max<qint64>(0, drive.used()));
    update();
}

// The writable part is whatever is left, so the parts add up to w despite rounding. With total
// 1000, used 600, reclaimable 150, reserved 50 and w = 300 the result is 135, 45, 15, 105.
QList<int> DriveBar::partsFor(int w) const {
    // Before any figures are set the whole bar is writable, which also avoids dividing by zero.
    if (m_drive.total <= 0)
        return {0, 0, 0, w};
    const auto px = [&](qint64 bytes) { return int(double(bytes) / double(m_drive.total) * w + 0.5); };
    const int used = px(m_drive.used());
    const int reclaim = std::min(used, px(m_reclaimable));
    // Used and reserved round separately and could overrun the bar: at w = 301, with each half of
    // the total, both round to 151, and the cap makes reserved 150.
    const int reserved = std::min(w - used, px(m_drive.reserved()));
    return {used - reclaim, reclaim, reserved, w - used - reserved};
}

void DriveBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // A radius of half the height gives round ends; clipping to it lets the parts be plain
    // rectangles.
    clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setClipPath(clip);
    const QList<int> parts = partsFor(width());
    // Same order as the parts from partsFor(), since both are read with one index.
    const QColor colours[] = {kUsed, kReclaimable, Palette::withOpacity(kReserved, 0.6), kWritable};
    int x = 0;
    for (int i = 0; i < parts.size(); ++i) {
        p.fillRect(QRect(x, 0, parts[i], height()), colours[i]);
        x += parts[i];
    }
}

DriveOverviewSection::DriveOverviewSection(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("driveOverview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionTitle(QStringLiteral("Drives"), this));
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    m_bin = new Label(QString(), 12, 400, Palette::textSmall, this);
    m_bin->setObjectName(QStringLiteral("recycleBinSize"));
    m_bin->setWordWrap(true);
    column->addWidget(m_bin);
    connect(&m_reading, &QFutureWatcherBase::finished, this, [this] {
        // setDrives() may have come while a read was running; the late result must not replace its
        // list.
        if (!m_fixed)
            m_drives = m_reading.result();
        refresh();
    });
    new HubRedraw(hub, this, [this] {
        reread();
        refresh();
    });
    // Starts the first read even at revision 0, as m_readRevision begins at UINT64_MAX. Until it
    // finishes, refresh() works with an empty drive list.
    reread();
    refresh();
}

void DriveOverviewSection::setDrives(const QList<DriveSpace> &drives) {
    m_fixed = true;
    m_drives = drives;
    refresh();
}

void DriveOverviewSection::reread() {
    // Asked again after each change to the history (a clean, a restore), off the GUI thread:
    // a drive that does not answer must not hold the window.
    if (m_fixed || m_reading.isRunning() || m_hub->db->revision() == m_readRevision)
        return;
    // Noted when the read starts, not when it ends: a change to the history meanwhile leaves the
    // revisions unequal, so the next notification after the read asks again.
    m_readRevision = m_hub->db->revision();
    m_reading.setFuture(QtConcurrent::run(&fixedDrives));
}

QString DriveOverviewSection::spaceLine(const DriveSpace &drive) {
    QString line = formatBytes(drive.used()) + QStringLiteral(" used · ") + formatBytes(drive.available) +
                   QStringLiteral(" you can write");
    if (drive.reserved() > 0)
        line += QStringLiteral(" · ") + formatBytes(drive.reserved()) +
                QStringLiteral(" free but kept for the administrator");
    return line;
}

QString DriveOverviewSection::findingsLine(const QList<std::pair<QString, qint64>> &byFeature, qint64 total) {
    if (total <= 0)
        return QStringLiteral("Nothing found to free here yet");
    QStringList parts;
    for (const auto &[feature, bytes] : byFeature)
        parts << feature + QStringLiteral(" ") + formatBytes(bytes);
    return QStringLiteral("Quenra's findings would free ") + formatBytes(total) + QStringLiteral(": ") +
           parts.join(QStringLiteral(" · "));
}

void DriveOverviewSection::refresh() {
    // Findings by drive and feature; each byte once (a folder inside another, or named by two
    // features, counts for the first).
    const QList<ReclaimableFinding> findings = m_hub->reclaimableFindings();
    QList<QList<ReclaimableFinding>> onDrive(m_drives.size());
    for (const ReclaimableFinding &f : findings) {
        // A negative index means that none of the listed drives holds the path; such a finding
        // appears on no card.
        const int at = driveHolding(m_drives, f.path);
        if (at >= 0)
            onDrive[at] << f;
    }
    struct Shown {
        qint64 total;
        QList<std::pair<QString, qint64>> byFeature;
    };
    QList<Shown> shown;
    QString key;
    for (int i = 0; i < m_drives.size(); ++i) {
        Shown one{AppProvider::countedOnce(onDrive[i]), {}};
        std::map<QString, QList<ReclaimableFinding>> byName;
        for (const ReclaimableFinding &f : onDrive[i])
            byName[f.feature] << f;
        // Counted per feature here but over the whole drive for the total, so folders shared by
        // two features can make the parts add up to more than the total.
        for (const auto &[feature, list] : byName)
            one.byFeature.append({feature, AppProvider::countedOnce(list)});
        // Largest first; the map hands the features over by name and the stable sort keeps that
        // order for equal sizes, so equal findings give an equal key.
        std::stable_sort(one.byFeature.begin(), one.byFeature.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        // The free figure stands in the card's heading but in neither line, so it joins the key by
        // itself.
        key += m_drives[i].root + spaceLine(m_drives[i]) + findingsLine(one.byFeature, one.total) +
               QString::number(m_drives[i].free) + u'\n';
        shown << one;
    }
    // The bin's figures belong in the key because the early return skips the bin line too. They
    // also make the key non-empty without drives, so the first call always gets past the test.
    key += QString::number(m_hub->recycleBinBytes) + u' ' + QString::number(m_hub->lifetimeInRecycleBin());
    // The hub notifies for every scan result; the cards are made again only when a figure moved.
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    // takeAt() hands over the item but does not delete its widget, so both are deleted; the card
    // takes its child labels and bar with it.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_drives.size(); ++i) {
        const DriveSpace &drive = m_drives[i];
        const qint64 total = shown[i].total;
        const QList<std::pair<QString, qint64>> &byFeature = shown[i].byFeature;

        auto *card = new Card(Palette::surface, Palette::border, 12, this);
        card->setObjectName(QStringLiteral("driveCard"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(16, 12, 16, 12);
        rows->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new GlyphLabel(QStringLiteral("storage"), 18, Palette::accentLight, card));
        auto *name = new ElidedLabel(drive.label.isEmpty() ? drive.name : drive.name + QStringLiteral("  ") + drive.label,
                                     13, 600, Palette::white, 1, card);
        name->setObjectName(QStringLiteral("driveName"));
        // The stretch gives the name the spare width, so a long label is cut before the free
        // figures are.
        head->addWidget(name, 1);
        auto *free = new Label(formatBytes(drive.free) + QStringLiteral(" free of ") + formatBytes(drive.total), 12,
                               600, Palette::textMedium, card);
        free->setObjectName(QStringLiteral("driveFree"));
        head->addWidget(free);
        rows->addLayout(head);
        auto *bar = new DriveBar(card);
        bar->setObjectName(QStringLiteral("driveBar"));
        bar->setFigures(drive, total);
        rows->addWidget(bar);
        auto *space = new ElidedLabel(spaceLine(drive), 11, 400, Palette::textSmall, 2, card);
        space->setObjectName(QStringLiteral("driveSpace"));
        rows->addWidget(space);
        auto *found = new ElidedLabel(findingsLine(byFeature, total), 11, 400,
                                      total > 0 ? Palette::reclaimable : Palette::textSmall, 2, card);
        found->setObjectName(QStringLiteral("driveFindings"));
        rows->addWidget(found);
        m_cards->addWidget(card);
    }
    const qint64 bin = m_hub->recycleBinBytes;
    const qint64 ours = m_hub->lifetimeInRecycleBin();
    // A negative size stands for a bin not measured yet.
    QString binText = QStringLiteral("Recycle Bin: ") + (bin < 0 ? QStringLiteral("measuring…") : formatBytes(bin));
    if (ours > 0)
        binText += QStringLiteral(" · ") + formatBytes(ours) + QStringLiteral(" of it moved there by Quenra");
    m_bin->setText(binText);
    // With no drives and no bin size there is nothing to show, so the title goes too.
    setVisible(!m_drives.isEmpty() || bin >= 0);
}

} // namespace quenra::ui
