/*
 * Shows a tally as one coloured line, hidden while the tally is empty.
 */
#include "kit/clean_summary.h"

#include "theme.h"

namespace quenra::ui {

CleanSummary::CleanSummary(QWidget *parent) : Label(QString(), 12, 600, Palette::positive, parent) {
    setObjectName(QStringLiteral("cleanSummary"));
    hide();
}

void CleanSummary::setTally(const CleanTally &tally) {
    setVisible(!tally.isEmpty());
    // An empty tally also clears the text, so no earlier result lingers.
    setText(tally.isEmpty() ? QString() : cleanSummaryText(tally));
    setColor(tally.failed > 0 ? Palette::reclaimable : Palette::positive);
}

} // namespace quenra::ui
