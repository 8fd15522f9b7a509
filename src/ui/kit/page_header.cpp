/*
 * Stacks a glyph-and-title row over a subtitle. The two labels are the only store of the texts:
 * the getters read from them and setSubtitle writes to one.
 */
#include "kit/page_header.h"

#include "glyph.h"
#include "kit/label.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenra::ui {

// Both labels are made as children of this widget, so Qt deletes them with it and the raw pointers
// stay valid for the header's lifetime.
PageHeader::PageHeader(const QString &title, const QString &subtitle, const QString &icon, QWidget *parent)
    : QWidget(parent), m_title(new Label(title, 24, 700, Palette::textMedium, this)),
      m_subtitle(new Label(subtitle, 13, 400, Palette::textSmall, this)) {
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    // Made without a parent because this widget's own layout is the column below; addLayout hands
    // the row over to it.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new GlyphLabel(icon, 28, Palette::primary, this), 0, Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(row);
    column->addWidget(m_subtitle);
}

QString PageHeader::title() const {
    return m_title->text();
}
QString PageHeader::subtitle() const {
    return m_subtitle->text();
}
void PageHeader::setSubtitle(const QString &subtitle) {
    m_subtitle->setText(subtitle);
}

} // namespace quenra::ui
