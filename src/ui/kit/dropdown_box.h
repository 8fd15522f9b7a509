#pragma once

#include <QComboBox>
#include <QList>
#include <QPair>

namespace quenra::ui {

// A chooser of one whole-number setting, each entry a value with its label ("> 50 MB"), in the
// look of the path field beside it.
class DropdownBox : public QComboBox {
    Q_OBJECT
public:
    DropdownBox(const QList<QPair<int, QString>> &entries, int value, QWidget *parent = nullptr);

    int value() const;
    // Shows the entry with that value; a value without an entry is ignored.
    void setValue(int value);

signals:
    void valueChosen(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quenra::ui
