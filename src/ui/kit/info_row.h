#pragma once

#include <QWidget>

namespace quenra::ui {

// A glyph in the accent and a muted line of text, as in the About dialog's feature list.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString &icon, const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace quenra::ui
