#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace quenra::ui {

class Fade;

// One square of the sidebar (46 x 46 where there is room, smaller in a low window): a glyph with
// its label as tooltip, shown beside the sidebar so that it never covers another button.
// Selected, it is washed in its accent; the change fades over 200 ms.
class SidebarBtn : public QAbstractButton {
    Q_OBJECT
public:
    SidebarBtn(const QString &icon, const QString &label, std::optional<QColor> color = std::nullopt,
               QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString label() const { return toolTip(); }
    QString icon() const { return m_icon; }
    QColor accent() const;
    // The glyph colour when fully selected or fully idle.
    QColor glyphColor(bool selected) const;

    // The square's side; the glyph and the corners follow it.
    void setSide(int side);
    static constexpr int kFullSide = 46;

    QSize sizeHint() const override { return size(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    std::optional<QColor> m_color;
    bool m_selected = false;
    Fade *m_fade;
};

} // namespace quenra::ui
