#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace quenra::ui {

class GradientButton;
class PathField;

// The control row of a scanning screen: the folder field, the screen's own choosers, then
// "Scan" or "Stop" (only one shows at a time), then the screen's further actions.
class ScanControls : public QWidget {
    Q_OBJECT
public:
    ScanControls(PathField *path, std::function<void()> start, std::function<void()> stop,
                 QWidget *parent = nullptr);

    void addChooser(QWidget *chooser); // before the buttons
    void addAction(QWidget *action);   // after them
    void setScanning(bool scanning);

    PathField *path() const { return m_path; }
    GradientButton *scanButton() const { return m_scan; }
    GradientButton *stopButton() const { return m_stop; }

private:
    QHBoxLayout *m_row;
    PathField *m_path;
    GradientButton *m_scan;
    GradientButton *m_stop;
};

} // namespace quenra::ui
