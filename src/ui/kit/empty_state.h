#pragma once

#include <QColor>
#include <QWidget>

namespace quenra::ui {

class Label;

// A large dimmed glyph with a title and a hint, centred in the space it is given.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int glyphSize = 64;
        QColor glyphColor;
        int titlePx = 18;
        int titleWeight = 600;
        QColor titleColor;
        int subtitlePx = 13;
        QColor subtitleColor;
    };
    static Style defaultStyle();

    EmptyState(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    EmptyState(const QString &icon, const QString &title, const QString &subtitle, const Style &style,
               QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // Shows why there is nothing (for example a root that is no folder) in place of the usual
    // texts; an empty problem brings them back.
    void setProblem(const QString &problem);

private:
    QString m_title;
    QString m_subtitle;
    Label *m_titleLabel;
    Label *m_subtitleLabel;
    QColor m_titleColor;
};

} // namespace quenra::ui
