#pragma once

#include "storage/table_source.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace quenra::ui {

class Label;
class OutlineButton;

// One line under a listing that could come from the drive's file table: how long the table
// took, or, where it was walked for lack of rights, "Restart as administrator" (which starts
// the program again elevated with the arguments given, after the system asks the user).
class TableSourceNote : public QWidget {
    Q_OBJECT
public:
    // restartArgs: what the elevated program starts with, to reopen the same screen and folder.
    explicit TableSourceNote(std::function<QStringList()> restartArgs, QWidget *parent = nullptr);
    void showSource(const ListingSource &source);
    Label *text() const { return m_text; }
    OutlineButton *restartButton() const { return m_restart; }

    // The arguments that reopen destination (its name in the sidebar's order) at root.
    static QStringList reopenArgs(const QString &destination, const QString &root);

private:
    Label *m_text;
    OutlineButton *m_restart;
    std::function<QStringList()> m_args;
};

} // namespace quenra::ui
