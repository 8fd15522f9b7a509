/*
 * Draws one clean target and moves its card between states. The constructor builds every widget
 * once, with a stack page for each state of the size and the action, and ends in apply(). Later
 * calls to apply() derive the state from the target's flags and change pages, texts and colours;
 * the name, description and badges keep their first values. The outline and glow go through
 * animateLook(), which sets them directly the first time and fades afterwards. The Clean button
 * only emits cleanRequested.
 */
#include "screens/system/system_target_card.h"

#include "glyph.h"
#include "kit/badge.h"
#include "kit/elided_label.h"
#include "kit/filled_button.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "screens/system/system_clean_style.h"
#include "theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

constexpr int kLookMs = 300;
// The count line and the first failures; the cleaner already cut the list with "and N more".
constexpr int kFailureLines = 4;

// Page indexes of the two stacks. The constructor adds its pages with addWidget() in this same
// order, so the enums and those calls must change together.
enum SizePage { sizeScanning, sizeShown };
enum ActionPage { actionCleaning, actionDone, actionButton };

// A page of a stack, centred in it.
QWidget *centred(QWidget *content) {
    // The page starts without a parent and is adopted by the stack it is added to. The layout
    // moves the content under the page, even if it was created as a child of the card.
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return page;
}

} // namespace

SystemTargetCard::SystemTargetCard(const CleanTarget &target, QWidget *parent)
    : Card(Palette::surface, Palette::border, 14, parent), m_id(target.id), m_category(target.category),
      m_color(categoryStyle(target.category).color) {
    setObjectName(QStringLiteral("targetCard_") + target.id);
    const CategoryStyle style = categoryStyle(target.category);

    auto *tile = new Card(Palette::withOpacity(m_color, 0.15), Qt::transparent, 10, this);
    tile->setFixedSize(44, 44);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new GlyphLabel(style.icon, 22, m_color, tile), 0, Qt::AlignCenter);

    // Name, tags and description.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new Label(target.name, 14, 600, Palette::textMedium, this);
    name->setObjectName(QStringLiteral("targetName"));
    nameRow->addWidget(name);
    if (target.requiresAdmin) {
        auto *admin = Badge::tinted(QStringLiteral("ADMIN"), Palette::red, 9, 700, 0.15, this);
        admin->setObjectName(QStringLiteral("adminTag"));
        admin->setToolTip(QStringLiteral("May require administrator rights"));
        nameRow->addWidget(admin);
    }
    Badge *badge = safetyBadge(target.safety, target.safetyNote, this);
    badge->setObjectName(QStringLiteral("safetyBadge"));
    nameRow->addWidget(badge);
    nameRow->addStretch(1);
    auto *description = new ElidedLabel(target.description, 12, 400, Palette::textSmall, 1, this);
    description->setObjectName(QStringLiteral("targetDescription"));
    m_failure = new ElidedLabel(QString(), 11, 400, Palette::red, kFailureLines, this);
    m_failure->setObjectName(QStringLiteral("targetFailure"));
    m_failure->hide();
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addLayout(nameRow);
    texts->addWidget(description);
    texts->addWidget(m_failure);

    // Size: a spinner while measuring, else a pill; "disk usage" under it.
    m_sizeStack = new QStackedWidget(this);
    m_sizeStack->addWidget(centred(new Spinner(16, Palette::textSmall)));
    m_sizePill = Badge::tinted(QString(), Palette::textSmall, 12, 700, 0.12, this);
    m_sizePill->setObjectName(QStringLiteral("sizePill"));
    m_sizeStack->addWidget(centred(m_sizePill));
    m_sizeStack->setFixedHeight(24);
    auto *sizeColumn = new QVBoxLayout;
    sizeColumn->setSpacing(2);
    sizeColumn->addWidget(m_sizeStack);
    auto *caption = new Label(QStringLiteral("disk usage"), 10, 400, Palette::textSmall, this);
    caption->setAlignment(Qt::AlignCenter);
    sizeColumn->addWidget(caption);

    // Action: a spinner while cleaning, "Done" after success, else the Clean button.
    m_actionStack = new QStackedWidget(this);
    m_actionStack->addWidget(centred(new Spinner(20, Palette::primary)));
    auto *done = new QWidget;
    done->setObjectName(QStringLiteral("doneMark"));
    auto *doneRow = new QHBoxLayout(done);
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->setSpacing(4);
    doneRow->addWidget(new GlyphLabel(QStringLiteral("check_circle"), 18, Palette::completed, done));
    doneRow->addWidget(new Label(QStringLiteral("Done"), 12, 600, Palette::completed, done));
    m_actionStack->addWidget(centred(done));
    m_clean = new FilledButton(QStringLiteral("Clean"), m_color, this);
    m_clean->setObjectName(QStringLiteral("cleanButton"));
    // Only the id is sent, so the receiver looks up the target as it is at the click, not as it
    // was when the card was made.
    connect(m_clean, &QAbstractButton::clicked, this, [this] { emit cleanRequested(m_id); });
    m_actionStack->addWidget(centred(m_clean));
    // The fixed width keeps this column equally wide on every card, whatever page is showing.
    m_actionStack->setFixedWidth(96);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addLayout(sizeColumn);
    row->addWidget(m_actionStack, 0, Qt::AlignVCenter);
    sizeColumn->setAlignment(Qt::AlignVCenter);

    // With no offset the shadow spreads evenly and looks like a glow. It stays disabled until
    // needed, so a resting card is painted without going through the effect.
    m_glow = new QGraphicsDropShadowEffect(this);
    m_glow->setOffset(0, 0);
    m_glow->setBlurRadius(24);
    m_glow->setEnabled(false);
    setGraphicsEffect(m_glow);
    m_outlineAnim.setDuration(kLookMs);
    m_glowAnim.setDuration(kLookMs);
    // Each step of the fade goes through setBorder(), so border() holds the colour now on screen.
    // animateLook() relies on that to start a new fade from it.
    connect(&m_outlineAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setBorder(value.value<QColor>()); });
    connect(&m_glowAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setGlow(value.toDouble()); });

    // Must come last, as it uses the stacks, the glow and both animations. This first call also
    // uses up m_firstLook, so a new card appears in its state without fading.
    apply(target);
}

void SystemTargetCard::apply(const CleanTarget &target) {
    const bool partly = target.partlyCleaned();
    // isCleaned is tested against true and false separately: a target nobody has cleaned matches
    // neither and keeps the plain border. A partial result is taken out here, so it never shows as
    // "Cleaned".
    const bool cleaned = target.isCleaned == true && !partly;
    const bool failed = target.isCleaned == false && target.resultMessage.has_value();
    // What stayed behind is named, whether nothing or only part of it went.
    const bool showFailure = failed || (partly && target.resultMessage.has_value());
    // showFailure implies that there is a message, which makes it valid to dereference
    // resultMessage below. A failure without a message hides this line but still gets the red
    // outline.
    m_failure->setVisible(showFailure);
    if (showFailure)
        m_failure->setText(*target.resultMessage);
    m_failure->setColor(partly ? Palette::reclaimable : Palette::red);

    m_sizeStack->setCurrentIndex(target.isScanning ? sizeScanning : sizeShown);
    if (cleaned) {
        m_sizePill->setText(QStringLiteral("Cleaned"));
        m_sizePill->setColors(Palette::completed, Palette::withOpacity(Palette::completed, 0.12));
    } else if (partly) {
        m_sizePill->setText(QStringLiteral("Partly cleaned \u2014 %1 left").arg(target.sizeFormatted()));
        m_sizePill->setColors(Palette::reclaimable, Palette::withOpacity(Palette::reclaimable, 0.12));
    } else {
        // The category's colour marks something to clean; a size of 0 or below is muted.
        const QColor color = target.sizeBytes > 0 ? m_color : Palette::textSmall;
        m_sizePill->setText(target.sizeFormatted());
        m_sizePill->setColors(color, Palette::withOpacity(color, 0.12));
    }

    // Cleaning is tested first, so a target being cleaned again shows the spinner and not its
    // earlier "Done". A partly cleaned or failed target falls through to the button and can be
    // tried again.
    if (target.isCleaning)
        m_actionStack->setCurrentIndex(actionCleaning);
    else if (cleaned)
        m_actionStack->setCurrentIndex(actionDone);
    else
        m_actionStack->setCurrentIndex(actionButton);
    // The Recycle Bin has no folders to measure, so it is offered at 0 B.
    m_clean->setEnabled(!target.isScanning &&
                        (target.sizeBytes > 0 || target.id == QLatin1String("recycle")));
    m_clean->setFill(target.sizeBytes > 0 ? m_color : Palette::border);

    // The first match wins, so a partial result takes its own colour before the test for false can
    // turn it red.
    const QColor outline = cleaned                     ? Palette::completed
                           : partly                    ? Palette::reclaimable
                           : target.isCleaned == false ? Palette::red
                                                       : Palette::border;
    animateLook(outline, target.isCleaning ? 1.0 : 0.0);
}

// glow runs from 0 to 1 and scales the shadow's opacity: 0.5 gives 0.175, and 1 gives the full
// 0.35. At 0.01 or below the effect is switched off.
void SystemTargetCard::setGlow(double glow) {
    m_glow->setColor(Palette::withOpacity(m_color, 0.35 * glow));
    m_glow->setEnabled(glow > 0.01);
}

void SystemTargetCard::animateLook(const QColor &outline, double glow) {
    if (m_firstLook) {
        m_firstLook = false;
        setBorder(outline);
        // The end value is stored even though no animation runs, because later calls compare with
        // it and take it as their starting point.
        m_glowAnim.setEndValue(glow);
        setGlow(glow);
        return;
    }
    // The new outline is compared with the colour the card is heading for: the end value during a
    // fade, otherwise the present border. Repeated calls with the same state therefore let a
    // running fade finish instead of restarting it.
    const bool outlineMoving = m_outlineAnim.state() == QAbstractAnimation::Running;
    if (outline != (outlineMoving ? m_outlineAnim.endValue().value<QColor>() : border())) {
        m_outlineAnim.stop();
        // Starting from the present colour avoids a jump when the state changes in the middle of a
        // fade.
        m_outlineAnim.setStartValue(border());
        m_outlineAnim.setEndValue(outline);
        m_outlineAnim.start();
    }
    if (glow != m_glowAnim.endValue().toDouble()) {
        // Read before stop(), which would end the Running state. If cleaning ends when the glow
        // has risen to 0.6, the new fade runs from 0.6 to 0; with no fade running it starts from
        // the last end value.
        const bool glowMoving = m_glowAnim.state() == QAbstractAnimation::Running;
        const double from =
            glowMoving ? m_glowAnim.currentValue().toDouble() : m_glowAnim.endValue().toDouble();
        m_glowAnim.stop();
        m_glowAnim.setStartValue(from);
        m_glowAnim.setEndValue(glow);
        m_glowAnim.start();
    }
}

} // namespace quenra::ui
