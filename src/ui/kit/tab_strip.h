#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

namespace quenra::ui {

// One tab: a glyph in its own colour and a label; the current one is underlined in the accent.
class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const QString &label, const QString &icon, const QColor &iconColor, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_icon;
    QColor m_iconColor;
    bool m_hover = false;
};

// A row of tabs over a divider; exactly one is current.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    // Adds a tab at the end; the first one added becomes current.
    TabButton *addTab(const QString &label, const QString &icon, const QColor &iconColor);
    int currentIndex() const;
    void setCurrentIndex(int index);
    int count() const;
    TabButton *tab(int index) const;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_row;
};

} // namespace quenra::ui
