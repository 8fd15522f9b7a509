/*
 * Arranges a tinted glyph tile, a column with title and subtitle, and any trailing widgets in one
 * row. The shorter constructor builds everything with an empty subtitle; the longer one delegates
 * to it and then goes through setSubtitle, which also decides whether the subtitle shows.
 */
#include "kit/screen_header.h"

#include "glyph.h"
#include "kit/card.h"
#include "kit/label.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenra::ui {

ScreenHeader::ScreenHeader(const QString &icon, const QString &title, const QColor &accent, QWidget *parent)
    : QWidget(parent) {
    auto *tile = new Card(Palette::withOpacity(accent, 0.15), Qt::transparent, 10, this);
    tile->setFixedSize(42, 42);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new GlyphLabel(icon, 22, accent, tile), 0, Qt::AlignCenter);

    auto *titleLabel = m_title = new Label(title, 22, 700, Palette::white, this);
    titleLabel->setObjectName(QStringLiteral("screenTitle"));
    m_subtitle = new Label(QString(), 12, 400, Palette::textSmall, this);
    m_subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    m_subtitle->setWordWrap(true); // a long line wraps beside the controls rather than being cut
    // Made without a parent; addLayout below hands it to the row, which then owns it.
    m_titles = new QVBoxLayout;
    m_titles->setSpacing(2);
    m_titles->addWidget(titleLabel);
    m_titles->addWidget(m_subtitle);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(14);
    m_row->addWidget(tile, 0, Qt::AlignVCenter);
    // The only stretch in the row, so the titles take the spare width and trailing widgets are
    // pushed to the far end.
    m_row->addLayout(m_titles, 1);
}

ScreenHeader::ScreenHeader(const QString &icon, const QString &title, const QString &subtitle,
                           const QColor &accent, QWidget *parent)
    : ScreenHeader(icon, title, accent, parent) {
    setSubtitle(subtitle);
}

QString ScreenHeader::title() const {
    return m_title->text();
}

void ScreenHeader::setSubtitle(const QString &subtitle) {
    m_subtitle->setText(subtitle);
    // A hidden label takes no part in the layout, so an empty subtitle leaves neither a blank line
    // nor the 2-pixel gap.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString ScreenHeader::subtitle() const {
    return m_subtitle->text();
}

void ScreenHeader::addTrailing(QWidget *widget) {
    // Widgets appear in the order they are added, each centred vertically against the row.
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

} // namespace quenra::ui
