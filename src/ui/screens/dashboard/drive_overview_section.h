#pragma once

#include "system/drive_space.h"

#include <QFutureWatcher>
#include <QWidget>

#include <cstdint>

class QVBoxLayout;

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

class Label;

// One drive's space as a bar: used (what Quenra's findings would free drawn at its end),
// kept for the administrator, and what the user can still write.
class DriveBar : public QWidget {
    Q_OBJECT
public:
    explicit DriveBar(QWidget *parent = nullptr);
    void setFigures(const DriveSpace &drive, qint64 reclaimable);
    QSize sizeHint() const override { return {300, 12}; }
    // The bar's parts from the left, in pixels of width w: used less reclaimable, reclaimable,
    // reserved, writable.
    QList<int> partsFor(int w) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DriveSpace m_drive;
    qint64 m_reclaimable = 0;
};

// The dashboard's drive overview: each fixed drive with its space and what the current
// findings would free there by feature, and what the Recycle Bin holds.
class DriveOverviewSection : public QWidget {
    Q_OBJECT
public:
    explicit DriveOverviewSection(AppProvider *hub, QWidget *parent = nullptr);
    // Shows these drives instead of asking the system (tests).
    void setDrives(const QList<DriveSpace> &drives);

    // The texts of one drive's card, as shown: the heading's figures, the space line and the
    // findings line.
    static QString spaceLine(const DriveSpace &drive);
    static QString findingsLine(const QList<std::pair<QString, qint64>> &byFeature, qint64 total);

private:
    void reread();
    void refresh();

    AppProvider *m_hub;
    QVBoxLayout *m_cards;
    Label *m_bin;
    QList<DriveSpace> m_drives;
    QFutureWatcher<QList<DriveSpace>> m_reading;
    bool m_fixed = false;
    QString m_shownKey; // every figure last shown
    std::uint64_t m_readRevision = UINT64_MAX;
};

} // namespace quenra::ui
