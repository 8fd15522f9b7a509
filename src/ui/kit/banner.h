#pragma once

#include "kit/card.h"

namespace quenra::ui {

// A notice across the page in one colour: a glyph and a wrapping line of text on a tint.
class Banner : public Card {
    Q_OBJECT
public:
    Banner(const QString &icon, const QString &text, const QColor &color, QWidget *parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace quenra::ui
