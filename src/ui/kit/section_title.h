#pragma once

#include <QWidget>

namespace quenra::ui {

// A short accent bar before a section's title. The history screen uses a smaller variant.
class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString &title, QWidget *parent = nullptr);
    SectionTitle(const QString &title, int barHeight, int pixelSize, QWidget *parent = nullptr);

    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace quenra::ui
