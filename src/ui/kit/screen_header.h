#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace quenra::ui {

class Card;
class GlyphLabel;
class Label;

// The header of every destination: a small rounded tile with the screen's glyph in its accent,
// the title with a muted subtitle below, and the screen's own controls at the right end.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    ScreenHeader(const QString &icon, const QString &title, const QColor &accent, QWidget *parent = nullptr);
    ScreenHeader(const QString &icon, const QString &title, const QString &subtitle, const QColor &accent,
                 QWidget *parent = nullptr);
    QString title() const;

    // An empty subtitle takes no line.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    Label *subtitleLabel() const { return m_subtitle; }
    // The title column, for screens whose second line is more than a text.
    QVBoxLayout *titleColumn() const { return m_titles; }
    // Adds a control after the earlier ones at the right end.
    void addTrailing(QWidget *widget);

private:
    Label *m_title;
    Label *m_subtitle;
    QVBoxLayout *m_titles;
    QHBoxLayout *m_row;
};

} // namespace quenra::ui
