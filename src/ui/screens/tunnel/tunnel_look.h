#pragma once

#include "theme.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QWidget;

// The colours and small pieces the parts of the tunnel page share.
namespace quenra::ui::tunnel {

inline const QColor &kAccent = Palette::primary;
inline const QColor &kSuccess = Palette::positive;
inline const QColor &kInactive = Palette::orange;
inline const QColor &kFailed = Palette::junk;
inline const QColor kPanel{0xFF141425};

QFont monospace(int px);
// The frame of the page's inputs and choices.
QString inputStyle();
// A line of text with a glyph on a wash of colour, and an optional widget at its end.
QWidget *tintedBox(const QString &icon, const QString &text, const QColor &color,
                   QWidget *trailing = nullptr);
// A filled button that, while busy, shows a spinner in place of its label and does nothing.
QWidget *busyButton(const QString &label, const QString &icon, const QString &name, bool busy,
                    std::function<void()> onTap);

} // namespace quenra::ui::tunnel
