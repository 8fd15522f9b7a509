/*
 * Makes a widget copy a fixed text by watching its mouse events through a filter object.
 */
#include "kit/copy_on_click.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace quenra::ui {

namespace {

class CopyFilter : public QObject {
public:
    // The widget is the parent, so the filter is deleted along with it.
    CopyFilter(QWidget *widget, const QString &text) : QObject(widget), m_text(text) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            QGuiApplication::clipboard()->setText(m_text);
        // Lets the release go on to the widget's own handling.
        return false;
    }

private:
    QString m_text;
};

} // namespace

void copyOnClick(QWidget *widget, const QString &text) {
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(new CopyFilter(widget, text));
}

} // namespace quenra::ui
