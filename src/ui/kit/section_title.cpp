/*
 * Puts a narrow coloured bar and a label in one row; the short constructor delegates with a 16
 * pixel bar and 15 pixel text.
 */
#include "kit/section_title.h"

#include "kit/label.h"
#include "theme.h"

#include <QHBoxLayout>

namespace quenra::ui {

SectionTitle::SectionTitle(const QString &title, QWidget *parent) : SectionTitle(title, 16, 15, parent) {}

SectionTitle::SectionTitle(const QString &title, int barHeight, int pixelSize, QWidget *parent)
    : QWidget(parent), m_title(title) {
    auto *bar = new QWidget(this);
    bar->setFixedSize(3, barHeight);
    // A plain child QWidget does not fill its background by itself; with this flag it paints the
    // palette's Window colour set below.
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, Palette::primary);
    bar->setPalette(pal);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addWidget(new Label(title, pixelSize, 600, Palette::textMedium, this), 1, Qt::AlignVCenter);
}

} // namespace quenra::ui
