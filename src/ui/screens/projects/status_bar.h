#pragma once

#include "kit/card.h"

class QVariantAnimation;

namespace quenra::ui {

class GlyphLabel;
class Label;

// The one-line scan summary above the project list: a pulsing dot and "Scanning..." or a
// check and "Scan complete", the number found and, when there is any, what can be reclaimed.
class StatusBar : public Card {
    Q_OBJECT
public:
    StatusBar(const QVariantAnimation *pulse, QWidget *parent = nullptr);
    void set(bool isScanning, int count, const QString &reclaimable);
    QString stateText() const;
    QString countText() const;
    // Empty when the reclaimable part is hidden.
    QString reclaimableText() const;

private:
    QWidget *m_dot;
    GlyphLabel *m_check;
    Label *m_state;
    Label *m_count;
    QWidget *m_reclaim;
    Label *m_reclaimText;
};

} // namespace quenra::ui
