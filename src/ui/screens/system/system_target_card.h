#pragma once

#include "kit/card.h"
#include "system/clean_target.h"

#include <QVariantAnimation>

class QGraphicsDropShadowEffect;
class QStackedWidget;

namespace quenra::ui {

class Badge;
class ElidedLabel;
class FilledButton;
class Label;
class Spinner;

// One system clean target: its name, badges and description, its size, and its Clean action
// or outcome. Built once per target and updated in place from the hub's copy.
class SystemTargetCard : public Card {
    Q_OBJECT
public:
    explicit SystemTargetCard(const CleanTarget &target, QWidget *parent = nullptr);

    QString targetId() const { return m_id; }
    CleanCategory category() const { return m_category; }
    void apply(const CleanTarget &target);

signals:
    void cleanRequested(const QString &targetId);

private:
    void animateLook(const QColor &outline, double glow);
    void setGlow(double glow);

    QString m_id;
    CleanCategory m_category;
    QColor m_color;
    ElidedLabel *m_failure;
    QStackedWidget *m_sizeStack;
    Badge *m_sizePill;
    QStackedWidget *m_actionStack;
    FilledButton *m_clean;
    QGraphicsDropShadowEffect *m_glow;
    QVariantAnimation m_outlineAnim;
    QVariantAnimation m_glowAnim;
    bool m_firstLook = true;
};

} // namespace quenra::ui
