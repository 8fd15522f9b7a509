#pragma once

#include <QLabel>

namespace quenra::ui {

// A text in the theme font at a pixel size, weight and colour.
class Label : public QLabel {
    Q_OBJECT
public:
    Label(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent = nullptr);

    // Shown with control characters escaped (fs::printable), line breaks kept; hides QLabel's.
    void setText(const QString &text);
    // A paragraph that may be in any language (an AI answer): laid out from the side its own
    // script starts at, Arabic and Hebrew from the right, whatever the window's direction.
    void setParagraph(const QString &text);
    void setColor(const QColor &color);
    // The colour asked for, and the colour drawn (lightened where the first would be unreadable).
    QColor color() const;
    QColor shownColor() const;
    void setLetterSpacing(double pixels);

private:
    QColor m_color;
};

} // namespace quenra::ui
