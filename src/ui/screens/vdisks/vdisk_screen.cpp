#include "screens/vdisks/vdisk_screen.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/empty_state.h"
#include "kit/badge.h"
#include "kit/banner.h"
#include "kit/busy_buttons.h"
#include "kit/card.h"
#include "kit/check_box.h"
#include "kit/clean_summary.h"
#include "kit/clear_scroll_area.h"
#include "kit/dark_dialog.h"
#include "kit/elided_label.h"
#include "kit/focus_keeper.h"
#include "kit/glyph_tile.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/plural.h"
#include "kit/screen_header.h"
#include "kit/small_button.h"
#include "kit/text_button.h"
#include "theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

const QColor kAccent = Palette::lightBlue;

QString sizeOrDash(qint64 bytes) {
    return bytes < 0 ? QStringLiteral("—") : formatBytes(bytes);
}

void clear(QVBoxLayout *layout) {
    while (QLayoutItem *old = layout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
}

// One disk: kind, name and path, what it measures, whether it runs, and its Compact action.
class DiskCard : public Card {
public:
    DiskCard(const VirtualDisk &disk, bool compacting, VDiskScreen *screen)
        : Card(Palette::surface, Palette::border, 12) {
        setObjectName(QStringLiteral("diskCard"));
        FocusKeeper::setKey(this, disk.path.isEmpty() ? disk.name : disk.path);
        const bool docker = disk.kind == VirtualDisk::kKindDocker;
        const QColor color = docker ? Palette::blue : Palette::orange;

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(disk.name, 13, 600, Palette::white, 1, this);
        name->setObjectName(QStringLiteral("diskName"));
        texts->addWidget(name);
        auto *path = new ElidedLabel(disk.path.isEmpty() ? QStringLiteral("No virtual disk") : disk.path, 10,
                                     400, Palette::textSmall, 1, this);
        path->setElideMode(Qt::ElideMiddle);
        texts->addWidget(path);
        QString facts = QStringLiteral("%1 on disk  •  %2 virtual  •  %3 used inside")
                            .arg(sizeOrDash(disk.sizeBytes), sizeOrDash(disk.virtualSizeBytes),
                                 sizeOrDash(disk.usedBytes));
        if (disk.lastWriteMs > 0)
            facts +=
                QStringLiteral("  •  written ") +
                QLocale().toString(QDateTime::fromMSecsSinceEpoch(disk.lastWriteMs), QLocale::ShortFormat);
        auto *measures = new ElidedLabel(facts, 11, 400, Palette::textSmall, 1, this);
        measures->setObjectName(QStringLiteral("diskFacts"));
        texts->addWidget(measures);
        if (!disk.problem.isEmpty()) {
            auto *problem = new ElidedLabel(QStringLiteral("Not touched: ") + disk.problem, 11, 500,
                                            Palette::junk, 2, this);
            problem->setObjectName(QStringLiteral("diskProblem"));
            texts->addWidget(problem);
        } else if (disk.reclaimableBytes() > 0) {
            auto *back =
                new Label(QStringLiteral("≈ %1 could be won back").arg(formatBytes(disk.reclaimableBytes())),
                          11, 600, Palette::positive, this);
            back->setObjectName(QStringLiteral("wonBack"));
            texts->addWidget(back);
        }

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(
            glyphTile(docker ? QStringLiteral("inventory_2") : QStringLiteral("terminal"), color, this));
        row->addLayout(texts, 1);
        row->addWidget(
            Badge::tinted(docker ? QStringLiteral("Docker") : QStringLiteral("WSL %1").arg(disk.wslVersion),
                          color, 10, 700, 0.15, this));
        auto *state = disk.running
                          ? Badge::tinted(QStringLiteral("Running"), Palette::green, 10, 700, 0.15, this)
                          : new Badge(QStringLiteral("Stopped"), Palette::textSmall,
                                      Palette::whiteAlpha(0.06), 10, 500, this);
        state->setObjectName(QStringLiteral("runState"));
        row->addWidget(state);
        row->addWidget(Badge::tinted(sizeOrDash(disk.sizeBytes), kAccent, 11, 700, 0.15, this));
        auto *compact = new SmallButton(QStringLiteral("Compact"), kAccent, {}, this);
        compact->setObjectName(QStringLiteral("compactButton"));
        if (disk.compactable() && !compacting)
            compact->setOnTap([screen, disk] { screen->_confirmCompact({disk}); });
        row->addWidget(compact);
    }
};

} // namespace

VDiskScreen::VDiskScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("vdiskScreen"));
    m_header = new ScreenHeader(QStringLiteral("album"), QStringLiteral("WSL & Docker"), kAccent, this);
    m_totalPill = Badge::tinted(QString(), kAccent, 13, 700, 0.15, this);
    m_totalPill->setObjectName(QStringLiteral("totalPill"));
    m_header->addTrailing(m_totalPill);
    m_cleanSummary = new CleanSummary(m_header);
    m_header->titleColumn()->addWidget(m_cleanSummary);
    m_compactAll = new GradientButton(QStringLiteral("Compact all"), QStringLiteral("compress"), {}, this);
    m_compactAll->setObjectName(QStringLiteral("compactAllButton"));
    m_header->addTrailing(m_compactAll);
    m_scanButtons = std::make_unique<BusyButtons>(
        m_header,
        BusyButtons::Face{QStringLiteral("Scan"), QStringLiteral("search"), QStringLiteral("scanButton")},
        BusyButtons::Face{QStringLiteral("Scanning…"), QStringLiteral("hourglass_empty"),
                          QStringLiteral("scanningButton")},
        [this] { m_hub->scanVDisks(); }, this);

    m_scanError = new Label(QString(), 12, 500, Palette::junk, this);
    m_scanError->setObjectName(QStringLiteral("scanError"));
    m_scanError->setWordWrap(true);
    m_scanProgress = new LinearProgress(kAccent, 3, this);

    // The compaction under way: its step and the tool's last line.
    m_stepPanel = new Card(Palette::surface, Palette::border, 12, this);
    m_stepPanel->setObjectName(QStringLiteral("stepPanel"));
    auto *stepColumn = new QVBoxLayout(m_stepPanel);
    stepColumn->setContentsMargins(14, 12, 14, 12);
    stepColumn->setSpacing(6);
    m_stepTitle = new Label(QString(), 13, 600, Palette::white, m_stepPanel);
    m_stepTitle->setObjectName(QStringLiteral("stepTitle"));
    m_stepLine = new Label(QString(), 11, 400, Palette::textSmall, m_stepPanel);
    m_stepLine->setObjectName(QStringLiteral("stepLine"));
    m_stepLine->setWordWrap(true);
    stepColumn->addWidget(m_stepTitle);
    stepColumn->addWidget(m_stepLine);
    stepColumn->addWidget(new LinearProgress(Palette::orange, 3, m_stepPanel));

    // The last compaction's result, disk by disk.
    m_resultPanel = new Card(Palette::surface, Palette::border, 12, this);
    m_resultPanel->setObjectName(QStringLiteral("resultPanel"));
    m_resultLines = new QVBoxLayout(m_resultPanel);
    m_resultLines->setContentsMargins(14, 12, 14, 12);
    m_resultLines->setSpacing(4);

    // Docker's own pruning, while its engine runs, and fstrim.
    m_dockerPanel = new QWidget;
    m_categoryRows = new QVBoxLayout(m_dockerPanel);
    m_categoryRows->setContentsMargins(0, 0, 0, 0);
    m_categoryRows->setSpacing(6);
    m_trim = new CheckBox(QStringLiteral("First trim free blocks inside running distributions (fstrim)"));
    m_trim->setObjectName(QStringLiteral("trimBox"));
    m_trim->setChecked(true);

    m_emptyState = new EmptyState(QStringLiteral("album"), QString(), QString(), this);
    m_emptyText = m_emptyState->titleLabel();
    m_emptyText->setObjectName(QStringLiteral("emptyText"));

    auto *listHost = new QWidget;
    auto *list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 0, 8, Metrics::pagePadding);
    list->setSpacing(12);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    list->addWidget(m_emptyState);
    list->addLayout(m_cards);
    list->addWidget(m_trim);
    list->addWidget(m_dockerPanel);
    list->addStretch(1);
    QScrollArea *scroll = makeClearScrollArea(listHost, this);
    scroll->setObjectName(QStringLiteral("disks"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(12);
    column->addWidget(m_header);
    if (!AppProvider::vdisksNative()) {
        auto *onlyWindows = new Banner(
            QStringLiteral("info_outline"),
            QStringLiteral("These virtual disks exist on Windows only: WSL and Docker Desktop keep "
                           "them there."),
            kAccent, this);
        onlyWindows->setObjectName(QStringLiteral("windowsOnly"));
        column->addWidget(onlyWindows);
    }
    column->addWidget(
        new Banner(QStringLiteral("warning_amber"),
                   QStringLiteral("Compacting shuts WSL down: every distribution and Docker Desktop's "
                                  "engine stop. Nothing inside a disk is deleted. diskpart asks for "
                                  "administrator rights and can take long."),
                   Palette::reclaimable, this));
    column->addWidget(m_scanError);
    column->addWidget(m_scanProgress);
    column->addWidget(m_stepPanel);
    column->addWidget(m_resultPanel);
    column->addWidget(scroll, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    refresh();
}

void VDiskScreen::refresh() {
    const VDiskState &s = m_hub->vdisks;
    const bool scanning = s.state == ScanState::scanning;
    QList<VirtualDisk> compactable;
    for (const VirtualDisk &d : s.items)
        if (d.compactable())
            compactable << d;
    if (scanning)
        m_header->setSubtitle(QStringLiteral("Looking for virtual disks…"));
    else if (s.state == ScanState::idle)
        m_header->setSubtitle(QStringLiteral("Scan to find the virtual disks of WSL and Docker Desktop"));
    else
        m_header->setSubtitle(countOf(s.items.size(), QStringLiteral("disk"), QStringLiteral("disks")) +
                              QStringLiteral("  •  ") + formatBytes(m_hub->totalVDiskSize()) +
                              QStringLiteral(" on disk"));
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("vdisk")));
    m_totalPill->setText(formatBytes(m_hub->totalVDiskSize()));
    m_totalPill->setVisible(!s.items.isEmpty() && !scanning);
    m_scanButtons->setBusy(scanning || s.compacting);
    if (compactable.isEmpty() || s.compacting || scanning)
        m_compactAll->setOnTap({});
    else
        m_compactAll->setOnTap([this, compactable] { _confirmCompact(compactable); });
    m_compactAll->setVisible(!s.items.isEmpty());
    m_scanError->setText(s.error);
    m_scanError->setVisible(!s.error.isEmpty());
    m_scanProgress->setVisible(scanning);

    m_stepPanel->setVisible(s.compacting);
    if (s.compacting) {
        m_stepTitle->setText(s.progress.steps > 0 ? QStringLiteral("Step %1 of %2: %3")
                                                        .arg(s.progress.step)
                                                        .arg(s.progress.steps)
                                                        .arg(s.progress.title)
                                                  : QStringLiteral("Starting…"));
        m_stepLine->setText(s.progress.lastLine);
    }
    m_resultPanel->setVisible(!s.compacting && s.lastReport.has_value());
    if (!s.compacting && s.lastReport && (m_shownCompacting || !m_built)) {
        clear(m_resultLines);
        const CompactionReport &r = *s.lastReport;
        auto *title = new Label(QStringLiteral("Result"), 12, 700, kAccent, m_resultPanel);
        m_resultLines->addWidget(title);
        for (const DiskCompaction &o : r.disks) {
            const QString text = o.compacted
                                     ? QStringLiteral("%1: %2 → %3 (%4 back)")
                                           .arg(o.name, formatBytes(o.beforeBytes), formatBytes(o.afterBytes),
                                                formatBytes(o.shrankBytes()))
                                     : QStringLiteral("%1: %2").arg(o.name, o.error);
            auto *line = new ElidedLabel(text, 12, 500, o.compacted ? Palette::positive : Palette::junk, 2,
                                         m_resultPanel);
            line->setObjectName(QStringLiteral("resultLine"));
            m_resultLines->addWidget(line);
        }
        for (const QString &note : r.notes)
            m_resultLines->addWidget(new ElidedLabel(note, 11, 400, Palette::textSmall, 2, m_resultPanel));
    }

    m_emptyText->setText(scanning ? QString()
                         : s.state == ScanState::idle
                             ? QStringLiteral("Click Scan to find WSL and Docker Desktop disks.")
                             : QStringLiteral("No WSL or Docker Desktop disks were found."));
    m_emptyState->setVisible(s.items.isEmpty() && !scanning);
    const bool anyRunningWsl = std::any_of(s.items.cbegin(), s.items.cend(), [](const VirtualDisk &d) {
        return d.running && d.kind == VirtualDisk::kKindWsl && d.compactable();
    });
    m_trim->setVisible(anyRunningWsl);
    m_trim->setEnabled(!s.compacting);

    // Other features notify too; the cards are made again only when what they show changed.
    if (m_built && s.items == m_shownDisks && s.compacting == m_shownCompacting &&
        s.dockerCategories == m_shownCategories)
        return;
    m_built = true;
    m_shownDisks = s.items;
    m_shownCompacting = s.compacting;
    m_shownCategories = s.dockerCategories;
    rebuildCards();
    rebuildCategories();
}

void VDiskScreen::rebuildCards() {
    clear(m_cards);
    for (const VirtualDisk &disk : m_hub->vdisks.items)
        m_cards->addWidget(new DiskCard(disk, m_hub->vdisks.compacting, this));
}

void VDiskScreen::rebuildCategories() {
    clear(m_categoryRows);
    const VDiskState &s = m_hub->vdisks;
    m_dockerPanel->setVisible(s.dockerRunning && !s.dockerCategories.isEmpty());
    if (!m_dockerPanel->isVisible())
        return;
    auto *title = new Label(QStringLiteral("DOCKER CAN PRUNE FIRST"), 12, 700, Palette::blue, m_dockerPanel);
    title->setLetterSpacing(0.8);
    m_categoryRows->addWidget(title);
    for (const DockerCategory &c : s.dockerCategories) {
        QString label = QStringLiteral("%1  (%2)").arg(c.label, formatBytes(c.reclaimableBytes));
        if (c.risky)
            label += QStringLiteral("  — risky: their data is gone for good");
        auto *box = new CheckBox(label, m_dockerPanel);
        box->setObjectName(QStringLiteral("prune-") + c.id);
        box->setChecked(m_ticked.value(c.id, false));
        box->setEnabled(!s.compacting);
        connect(box, &QCheckBox::toggled, this, [this, id = c.id](bool on) { m_ticked[id] = on; });
        m_categoryRows->addWidget(box);
    }
}

void VDiskScreen::_confirmCompact(const QList<VirtualDisk> &disks) {
    if (disks.isEmpty() || m_hub->vdisks.compacting)
        return;
    CompactionRequest request;
    request.disks = disks;
    request.trim = m_trim->isVisible() && m_trim->isChecked();
    if (m_hub->vdisks.dockerRunning) {
        request.categories = m_hub->vdisks.dockerCategories;
        for (const DockerCategory &c : request.categories)
            if (m_ticked.value(c.id, false))
                request.prune << c.id;
    }

    auto *dialog = new DarkDialog(this);
    dialog->setObjectName(QStringLiteral("confirmCompact"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(QStringLiteral("Compact ") +
                           countOf(disks.size(), QStringLiteral("disk"), QStringLiteral("disks")),
                       QStringLiteral("compress"), Palette::orange);
    auto *box = new Card(Palette::background, Palette::border, 10, dialog);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    boxColumn->setSpacing(6);
    for (const VirtualDisk &d : disks) {
        auto *name = new Label(QStringLiteral("%1  —  %2").arg(d.name, formatBytes(d.sizeBytes)), 13, 700,
                               Palette::white, box);
        name->setObjectName(QStringLiteral("confirmDisk"));
        boxColumn->addWidget(name);
        auto *path = new ElidedLabel(d.path, 10, 400, Palette::textSmall, 1, box);
        path->setElideMode(Qt::ElideMiddle);
        boxColumn->addWidget(path);
    }
    box->setMinimumWidth(420);
    dialog->body()->addWidget(box);
    QStringList said{
        QStringLiteral(
            "WSL will be shut down: every distribution and Docker Desktop's engine stop, and open Linux "
            "shells close."),
        QStringLiteral("Nothing inside the disks is deleted."),
        QStringLiteral(
            "diskpart asks for administrator rights through the system's consent prompt, and can take "
            "long: up to 30 minutes a disk."),
    };
    QStringList pruned;
    for (const DockerCategory &c : std::as_const(request.categories))
        if (request.prune.contains(c.id))
            pruned << c.label.toLower();
    if (!pruned.isEmpty())
        said << QStringLiteral("Docker prunes first: ") + pruned.join(QStringLiteral(", ")) + u'.';
    if (request.trim)
        said << QStringLiteral("fstrim runs first inside each running distribution.");
    for (const QString &text : said) {
        auto *line = new Label(text, 12, 500, Palette::textMedium, dialog);
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("confirmNote"));
        dialog->body()->addWidget(line);
    }
    auto *cancel =
        dialog->addAction(QStringLiteral("Cancel"), Palette::textSmall, QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    QObject::connect(
        dialog->addAction(QStringLiteral("Compact"), Palette::orange, QStringLiteral("confirmButton")),
        &QAbstractButton::clicked, dialog, &QDialog::accept);
    // Enter never starts it.
    dialog->setDefaultAction(cancel);
    AppProvider *hub = m_hub;
    connect(dialog, &QDialog::accepted, hub, [hub, request] { hub->compactVDisks(request); });
    dialog->open();
}

} // namespace quenra::ui
