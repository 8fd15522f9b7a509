#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace quenra::ui {

class GradientButton;
class ScreenHeader;

// A header's main action and its disabled stand-in while the work it started runs ("Scan" and
// "Scanning…", "Refresh" and "Loading…"): both at the header's end, one shown at a time.
class BusyButtons {
public:
    struct Face {
        QString label;
        QString icon;
        QString objectName;
    };
    BusyButtons(ScreenHeader *header, const Face &idle, const Face &busy, std::function<void()> onTap,
                QWidget *parent);
    void setBusy(bool busy);
    GradientButton *idleButton() const { return m_idle; }

private:
    GradientButton *m_idle;
    GradientButton *m_busy;
};

} // namespace quenra::ui
