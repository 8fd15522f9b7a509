/*
 * Builds a row from a fixed glyph and a label that takes the remaining width; the text is also
 * kept in a member, which text() returns.
 */
#include "kit/info_row.h"

#include "glyph.h"
#include "kit/label.h"
#include "theme.h"

#include <QHBoxLayout>

namespace quenra::ui {

InfoRow::InfoRow(const QString &icon, const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);
    row->addWidget(new GlyphLabel(icon, 16, Palette::primary, this), 0, Qt::AlignVCenter);
    row->addWidget(new Label(text, 13, 400, Palette::textSmall, this), 1, Qt::AlignVCenter);
}

} // namespace quenra::ui
