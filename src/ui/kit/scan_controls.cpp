/*
 * Lays out one row in which Scan and Stop both exist all the time and setScanning swaps their
 * visibility. The start and stop actions don't switch the row themselves; whoever runs the scan
 * must call setScanning.
 */
#include "kit/scan_controls.h"

#include "kit/gradient_button.h"
#include "kit/path_field.h"

#include <QHBoxLayout>

namespace quenra::ui {

ScanControls::ScanControls(PathField *path, std::function<void()> start, std::function<void()> stop,
                           QWidget *parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)), m_path(path) {
    m_scan = new GradientButton(QStringLiteral("Scan"), QStringLiteral("search"), std::move(start), this);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    m_stop = new GradientButton(QStringLiteral("Stop"), QStringLiteral("stop"), std::move(stop), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setDestructive(true);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    m_row->addWidget(m_path, 1);
    m_row->addWidget(m_scan);
    m_row->addWidget(m_stop);
    setScanning(false);
    // Enter in the field clicks Scan, and so is ignored while Stop has taken its place.
    m_path->setSubmitButton(m_scan);
}

void ScanControls::addChooser(QWidget *chooser) {
    // Scan's index is looked up on each call, so choosers keep their call order: the first lands
    // at 1, the next at 2.
    m_row->insertWidget(m_row->indexOf(m_scan), chooser);
}

void ScanControls::addAction(QWidget *action) {
    m_row->addWidget(action);
}

void ScanControls::setScanning(bool scanning) {
    m_scan->setVisible(!scanning);
    m_stop->setVisible(scanning);
}

} // namespace quenra::ui
