#pragma once

#include <QColor>
#include <QWidget>

namespace quenra::ui {

class Label;

// A large dimmed glyph with a title and a hint, centred in the space it is given; the one look
// of "nothing here" on every screen.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    Label *titleLabel() const { return m_titleLabel; }
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);
    // Shows why there is nothing (for example a root that is no folder) in place of the usual
    // texts; an empty problem brings them back.
    void setProblem(const QString &problem);

private:
    QString m_title;
    QString m_subtitle;
    Label *m_titleLabel;
    Label *m_subtitleLabel;
    QString m_problem;
};

} // namespace quenra::ui
