#include "screens/system/system_clean_screen.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/screen_header.h"
#include "kit/empty_state.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/check_box.h"
#include "kit/confirm_dialog.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/outline_button.h"
#include "kit/spinner.h"
#include "kit/tab_strip.h"
#include "screens/system/system_clean_style.h"
#include "screens/system/system_target_card.h"
#include "theme.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// These are the page indexes of m_content, used both when the constructor inserts the pages and
// when showTab() picks one. They must stay consecutive from 0.
enum ContentPage { pageCards, pageEmpty };

// One box of the summary strip: the category's label over its reclaimable bytes.
Card *summaryBox(CleanCategory category, Label **value, QWidget *parent) {
    // The label for the bytes goes back through value, empty until refresh() writes to it. The box
    // and its labels belong to their Qt parents, so the caller keeps pointers but frees nothing.
    const CategoryStyle style = categoryStyle(category);
    auto *box = new Card(Palette::withOpacity(style.color, 0.08), Palette::withOpacity(style.color, 0.25), 12,
                         parent);
    box->setObjectName(QStringLiteral("summary_") + cleanCategoryName(category));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(new Label(style.summaryLabel, 11, 600, style.color, box));
    *value = new Label(QString(), 16, 700, Palette::textMedium, box);
    (*value)->setObjectName(QStringLiteral("summaryValue"));
    column->addWidget(*value);
    return box;
}

// "Clean All" shows every target it would clean, each with its size, its safety badge and a
// check box; RISKY ones start unticked and the total follows the ticks.
class CleanAllDialog : public ConfirmDialog {
public:
    // Ids and sizes are copied into m_picks, so the rows and the total keep the figures the dialog
    // opened with, even if the hub measures again meanwhile. The base class gets an empty message
    // because the real one depends on the ticks.
    CleanAllDialog(const QList<CleanTarget> &targets, QWidget *parent)
        : ConfirmDialog(QStringLiteral("Clean Everything?"), QString(), QStringLiteral("Clean All"),
                        Palette::junk, parent) {
        setObjectName(QStringLiteral("cleanAllDialog"));
        setHeading(QStringLiteral("Clean Everything?"), QStringLiteral("warning"), Palette::junk);
        // The label is found by its object name, which must match the one the base class gives it.
        // It has to be set before showTotal() runs, as that writes to it.
        m_message = findChild<Label *>(QStringLiteral("confirmMessage"));
        auto *list = new QVBoxLayout;
        list->setSpacing(6);
        for (const CleanTarget &target : targets) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *pick = new CheckBox(target.name, this);
            pick->setObjectName(QStringLiteral("pick_") + target.id);
            // The starting tick is set before the signal is connected, so it does not trigger
            // showTotal() while m_picks is still being filled. One call after the loop covers all
            // rows.
            pick->setChecked(target.safety != SafetyLevel::risky);
            connect(pick, &QCheckBox::toggled, this, [this] { showTotal(); });
            row->addWidget(pick, 1);
            row->addWidget(safetyBadge(target.safety, target.safetyNote, this));
            auto *size = new Label(formatBytes(target.sizeBytes), 12, 600, Palette::textMedium, this);
            size->setMinimumWidth(64);
            size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(size);
            list->addLayout(row);
            m_picks.push_back({pick, target.id, target.sizeBytes});
        }
        // Index 0 places the rows ahead of whatever the body already holds.
        body()->insertLayout(0, list);
        showTotal();
    }

    // Reads the boxes at the moment of the call and keeps the order of the rows. With nothing
    // ticked the list is empty.
    QStringList ticked() const {
        QStringList ids;
        for (const Pick &pick : m_picks) {
            if (pick.box->isChecked())
                ids << pick.id;
        }
        return ids;
    }

private:
    // The box belongs to the dialog as its child; the id and size are the row's own copies.
    struct Pick {
        QCheckBox *box;
        QString id;
        qint64 size;
    };

    // Adds up from zero on every toggle instead of adjusting a running figure, so the total cannot
    // drift from the ticks. With 300 and 200 bytes ticked and a risky 1000 unticked it shows 500
    // bytes; ticking the risky one gives 1500.
    void showTotal() {
        qint64 total = 0;
        for (const Pick &pick : m_picks) {
            if (pick.box->isChecked())
                total += pick.size;
        }
        m_message->setText(QStringLiteral("This will delete the junk files of the ticked targets (%1). This "
                                          "cannot be undone.")
                               .arg(formatBytes(total)));
    }

    Label *m_message;
    std::vector<Pick> m_picks;
};

} // namespace

SystemCleanScreen::SystemCleanScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("systemCleanScreen"));

    // Header: title, the measuring note, Refresh and Clean All.
    auto *header = new ScreenHeader(
        QStringLiteral("cleaning_services"), QStringLiteral("System Cleaner"),
        QStringLiteral("Remove temporary files, cache, and junk from your system. Always confirm before deleting."),
        Palette::primary, this);
    m_scanSpinner = new Spinner(14, Palette::positive, this);
    m_scanSpinner->setObjectName(QStringLiteral("scanSpinner"));
    m_scanLabel = new Label(QStringLiteral("Scanning sizes..."), 12, 400, Palette::positive, this);
    m_scanLabel->setObjectName(QStringLiteral("scanLabel"));
    header->addTrailing(m_scanSpinner);
    header->addTrailing(m_scanLabel);
    auto *refreshButton = new OutlineButton(
        QStringLiteral("Refresh"), QStringLiteral("refresh"), Palette::positive,
        [this] { m_hub->scanAllSystemTargets(); }, this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    auto *cleanAll = new OutlineButton(
        QStringLiteral("Clean All"), QStringLiteral("cleaning_services"), Palette::junk,
        [this] { confirmCleanAll(); }, this);
    cleanAll->setObjectName(QStringLiteral("cleanAllButton"));
    header->addTrailing(refreshButton);
    header->addTrailing(cleanAll);
    m_cleanSummary = new CleanSummary(this);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(12);
    for (std::size_t i = 0; i < kCleanCategories.size(); ++i)
        summary->addWidget(summaryBox(kCleanCategories[i], &m_summaryValues[i], this), 1);

    m_tabs = new TabStrip(this);
    m_tabs->setObjectName(QStringLiteral("systemTabs"));
    m_tabs->addTab(QStringLiteral("All"), QStringLiteral("select_all"), Palette::textMedium)
        ->setObjectName(QStringLiteral("tab_all"));
    for (CleanCategory category : kCleanCategories) {
        const CategoryStyle style = categoryStyle(category);
        m_tabs->addTab(style.tabLabel, style.icon, style.color)
            ->setObjectName(QStringLiteral("tab_") + cleanCategoryName(category));
    }
    connect(m_tabs, &TabStrip::currentChanged, this, &SystemCleanScreen::showTab);

    // The cards, one per target, shown or hidden by the selected tab.
    auto *cardHost = new QWidget;
    m_cardColumn = new QVBoxLayout(cardHost);
    m_cardColumn->setContentsMargins(0, 12, 8, 12);
    m_cardColumn->setSpacing(10);
    m_cardColumn->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(cardHost);
    auto *empty = new EmptyState(QStringLiteral("cleaning_services"), QStringLiteral("No items"), QString(), this);
    empty->setObjectName(QStringLiteral("noItems"));
    m_content = new QStackedWidget(this);
    m_content->insertWidget(pageCards, scroll);
    m_content->insertWidget(pageEmpty, empty);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(12);
    column->addWidget(header);
    column->addWidget(m_cleanSummary);
    column->addSpacing(4);
    column->addLayout(summary);
    column->addWidget(m_tabs);
    column->addWidget(m_content, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void SystemCleanScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the timer fires, so hiding and showing the screen again in the meantime does not
    // queue a second setup.
    m_started = true;
    // After the first frame, so that the screen appears before the list is built.
    QTimer::singleShot(0, this, [this] { m_hub->initSystemTargets(); });
}

void SystemCleanScreen::refresh() {
    m_scanSpinner->setVisible(m_hub->systemScanning);
    m_scanLabel->setVisible(m_hub->systemScanning);

    std::array<qint64, 4> sums{};
    for (const CleanTarget &target : std::as_const(m_hub->systemTargets)) {
        if (target.sizeBytes >= 1)
            sums[std::size_t(target.category)] += target.sizeBytes;
        SystemTargetCard *card = m_cards.value(target.id);
        if (!card) {
            card = new SystemTargetCard(target);
            connect(card, &SystemTargetCard::cleanRequested, this, &SystemCleanScreen::confirmClean);
            m_cardColumn->insertWidget(m_cardColumn->count() - 1, card);
            m_cards.insert(target.id, card);
        } else {
            card->apply(target);
        }
    }
    for (std::size_t i = 0; i < sums.size(); ++i)
        m_summaryValues[i]->setText(formatBytes(sums[i]));
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("system")));
    showTab();
}

void SystemCleanScreen::showTab() {
    const int tab = m_tabs->currentIndex();
    bool any = false;
    for (SystemTargetCard *card : std::as_const(m_cards)) {
        // Index 0, or -1 when no tab is current, shows every card. Index 2 compares with
        // kCleanCategories[1], because the "All" tab shifts the categories by one.
        const bool shown = tab <= 0 || kCleanCategories[std::size_t(tab - 1)] == card->category();
        card->setVisible(shown);
        any = any || shown;
    }
    m_content->setCurrentIndex(any ? pageCards : pageEmpty);
}

// An id the hub does not know is ignored without a dialog. The target pointer is used only while
// the texts are built; the accepted handler captures the id instead, so it does not depend on the
// hub's entry staying in place while the dialog is open.
void SystemCleanScreen::confirmClean(const QString &targetId) {
    const CleanTarget *target = m_hub->systemTarget(targetId);
    if (!target)
        return;
    const QString size = target->sizeBytes < 0 ? QStringLiteral("\u2014") : formatBytes(target->sizeBytes);
    const QString title = QStringLiteral("Clean \"%1\"?").arg(target->name);
    // The dialog names what is deleted: the folders themselves, or the Recycle Bin, which has none.
    QString message;
    if (target->id == u"recycle" || target->paths.isEmpty()) {
        // The size is named only when it is above 0. An empty or unmeasured bin gets the sentence
        // without a figure.
        message =
            target->sizeBytes > 0
                ? QStringLiteral("This will permanently delete %1 of files from the Recycle Bin.").arg(size)
                : QStringLiteral("This will permanently delete everything in the Recycle Bin.");
    } else {
        QStringList folders;
        for (const QString &path : target->paths)
            folders << QDir::toNativeSeparators(path);
        message = QStringLiteral("This will permanently delete %1 of files from:\n%2")
                      .arg(size, folders.join(u'\n'));
    }
    auto *dialog = new ConfirmDialog(title, message, QStringLiteral("Delete"), Palette::junk, this);
    dialog->setHeading(title, QStringLiteral("warning"), Palette::reclaimable);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, targetId] { m_hub->cleanSystemTarget(targetId); });
    // open() returns at once, so the answer arrives through the accepted signal and the dialog
    // deletes itself when closed.
    dialog->open();
}

void SystemCleanScreen::confirmCleanAll() {
    QList<CleanTarget> targets;
    // Candidates are copied by value for the dialog, and an id without a target is left out.
    for (const QString &id : m_hub->cleanAllCandidates()) {
        if (const CleanTarget *target = m_hub->systemTarget(id))
            targets << *target;
    }
    auto *dialog = new CleanAllDialog(targets, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The ticks are read here, after the user's last change. The dialog still exists at this
    // point, because deletion on close waits for the event loop.
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { m_hub->cleanSystemTargets(dialog->ticked()); });
    dialog->open();
}

} // namespace quenra::ui
