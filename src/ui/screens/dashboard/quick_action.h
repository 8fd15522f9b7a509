#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quenra::ui {

class Fade;

// A dashboard tile that jumps to a destination; washed in its colour while hovered.
class QuickAction : public QAbstractButton {
    Q_OBJECT
public:
    QuickAction(const QString &icon, const QString &title, const QString &subtitle, const QColor &color,
                QWidget *parent = nullptr);

    static constexpr int minimumWidth = 240;

    QString title() const { return m_title; }
    bool hovering() const;
    QSize sizeHint() const override { return {minimumWidth, 76}; }

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon, m_title, m_subtitle;
    QColor m_color;
    Fade *m_hover;
};

} // namespace quenra::ui
