#pragma once

#include <QWidget>

namespace quenra::ui {

class Label;

// A page's glyph and title in a row, its subtitle below.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(const QString &title, const QString &subtitle, const QString &icon, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);

private:
    Label *m_title;
    Label *m_subtitle;
};

} // namespace quenra::ui
