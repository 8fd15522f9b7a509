/*
 * Builds the screen that scans for Android emulator data, lists what was found in titled groups
 * and deletes single items once confirmed. The hub holds the state: a scan or a delete is a call
 * to it, and HubRedraw brings the outcome back by running refresh. That sets the header, error and
 * progress parts on each run, but rebuilds the cards only when the item list differs from the one
 * last shown. A card's delete button leads to _confirmDelete, whose dialog calls the hub when
 * accepted.
 */
#include "screens/emulators/emulator_screen.h"

#include "emulators/emulator_cleaner_service.h"
#include "fs/format_bytes.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/clean_summary.h"
#include "kit/empty_state.h"
#include "kit/badge.h"
#include "kit/banner.h"
#include "kit/busy_buttons.h"
#include "kit/card.h"
#include "kit/clear_scroll_area.h"
#include "kit/dark_dialog.h"
#include "kit/elided_label.h"
#include "kit/focus_keeper.h"
#include "kit/glyph_tile.h"
#include "kit/gradient_button.h"
#include "kit/hub_redraw.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "kit/linear_progress.h"
#include "kit/plural.h"
#include "kit/screen_header.h"
#include "kit/spinner.h"
#include "kit/text_button.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

const QColor kAccent{0xFFE91E63};
const QColor kAmber{0xFFFFC107};
const QColor kPurple{0xFF9C27B0};

// One section of the list. holds is a plain function pointer, so a lambda used for it can't
// capture anything.
struct Group {
    QString title;
    QString icon;
    QColor color;
    bool (*holds)(const QString &type);
};

// The order here is the order of the sections on screen. The last test takes whatever the first
// two refuse, so an item of an unfamiliar type still gets a card instead of vanishing from the
// list.
const Group kGroups[] = {
    {QStringLiteral("AVD (Virtual Devices)"), QStringLiteral("phone_android"), Palette::blue,
     [](const QString &t) { return t == EmulatorCleanerService::kTypeAvd; }},
    {QStringLiteral("System Images"), QStringLiteral("sd_card"), kPurple,
     [](const QString &t) { return t == EmulatorCleanerService::kTypeSystemImage; }},
    {QStringLiteral("Caches & Temp"), QStringLiteral("cached"), Palette::green,
     [](const QString &t) {
         return t != EmulatorCleanerService::kTypeAvd && t != EmulatorCleanerService::kTypeSystemImage;
     }},
};

QString countAndSize(qsizetype count, qint64 bytes) {
    return countOf(count, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral("  •  ") +
           formatBytes(bytes);
}

// One item: tile, name and path, size and type pills, and the delete control or its state.
class ItemCard : public Card {
public:
    // A snapshot of the item: nothing here updates later, so a change of state shows only when
    // refresh replaces the card.
    ItemCard(const EmulatorItem &item, const QColor &color, EmulatorScreen *screen)
        : Card(Palette::surface, Palette::border, 12) {
        setObjectName(QStringLiteral("emulatorItem"));
        FocusKeeper::setKey(this, item.path);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(item.name, 13, 600, Palette::white, 1, this);
        name->setObjectName(QStringLiteral("itemName"));
        texts->addWidget(name);
        auto *path = new ElidedLabel(item.path, 10, 400, Palette::whiteAlpha(0.4), 1, this);
        path->setElideMode(Qt::ElideMiddle);
        texts->addWidget(path);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(item.deleted() ? glyphTile(QStringLiteral("check_circle"), Palette::green, this)
                                      : glyphTile(QStringLiteral("folder"), color, this));
        row->addLayout(texts, 1);
        row->addWidget(Badge::tinted(formatBytes(item.sizeBytes), color, 11, 700, 0.15, this));
        row->addWidget(
            new Badge(item.type, Palette::whiteAlpha(0.6), Palette::whiteAlpha(0.06), 10, 500, this));
        // A running delete is tested before a finished one. In both cases the card has no delete
        // button, so a second request can't start from it.
        if (item.isDeleting) {
            auto *spinner = new Spinner(18, kAccent, this);
            spinner->setObjectName(QStringLiteral("deleting"));
            row->addWidget(spinner);
        } else if (item.deleted()) {
            row->addWidget(new GlyphLabel(QStringLiteral("check_circle"), 20, Palette::green, this));
        } else {
            auto *remove = new IconButton(QStringLiteral("delete_outline"), Palette::red, 20, this);
            remove->setObjectName(QStringLiteral("deleteButton"));
            remove->setToolTip(QStringLiteral("Delete"));
            // The lambda holds its own copy of the item, because the constructor's reference
            // points into a list that refresh drops after building the section. With screen as
            // context, the connection ends with the screen.
            QObject::connect(remove, &QAbstractButton::clicked, screen,
                             [screen, item] { screen->_confirmDelete(item); });
            row->addWidget(remove);
        }
    }
};

// One titled group: its header line, then one card per item.
QWidget *section(const Group &group, const QList<EmulatorItem> &items, EmulatorScreen *screen) {
    // Made without a parent; the layout in refresh adopts it when the section is added, as column
    // does for the cards below.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("section"));
    qint64 bytes = 0;
    for (const EmulatorItem &item : items)
        bytes += item.sizeBytes;
    auto *title = new Label(group.title, 12, 700, group.color, box);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setLetterSpacing(0.8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new GlyphLabel(group.icon, 16, group.color, box));
    head->addWidget(title);
    head->addWidget(new Label(countAndSize(items.size(), bytes), 11, 400, Palette::whiteAlpha(0.4), box));
    head->addStretch(1);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(head);
    for (const EmulatorItem &item : items)
        column->addWidget(new ItemCard(item, group.color, screen));
    return box;
}

} // namespace

// Creates the widgets before the closing refresh, which writes to most of what is built here. hub
// is kept as a plain pointer and has to outlive the screen.
EmulatorScreen::EmulatorScreen(AppProvider *hub, QWidget *parent) : QWidget(parent), m_hub(hub) {
    setObjectName(QStringLiteral("emulatorScreen"));

    m_header = new ScreenHeader(QStringLiteral("phone_android"), QStringLiteral("Android Emulator Cleaner"),
                                kAccent, this);
    m_totalPill = Badge::tinted(QString(), kAccent, 13, 700, 0.15, this);
    m_totalPill->setObjectName(QStringLiteral("totalPill"));
    m_header->addTrailing(m_totalPill);
    m_cleanSummary = new CleanSummary(m_header);
    m_header->titleColumn()->addWidget(m_cleanSummary);
    // The button while idle, and its disabled stand-in while a scan runs.
    m_scanButtons = std::make_unique<BusyButtons>(
        m_header,
        BusyButtons::Face{QStringLiteral("Scan"), QStringLiteral("search"), QStringLiteral("scanButton")},
        BusyButtons::Face{QStringLiteral("Scanning…"), QStringLiteral("hourglass_empty"),
                          QStringLiteral("scanningButton")},
        [this] { m_hub->scanEmulators(); }, this);

    m_scanError = new Label(QString(), 12, 500, Palette::junk, this);
    m_scanError->setObjectName(QStringLiteral("scanError"));
    m_scanError->setWordWrap(true);
    m_progress = new LinearProgress(kAccent, 3, this);
    m_progress->setObjectName(QStringLiteral("scanProgress"));

    // Body: the empty state, or the groups in a scrolling column.
    auto *empty = new EmptyState(QStringLiteral("phone_android"), QString(), QString(), this);
    m_emptyText = empty->titleLabel();
    m_emptyText->setObjectName(QStringLiteral("emptyText"));

    auto *listHost = new QWidget;
    m_sections = new QVBoxLayout(listHost);
    // The bottom padding sits inside the scrolled content and the page's own bottom margin is 0,
    // so the list runs to the lower edge while its last card can still scroll clear of it.
    m_sections->setContentsMargins(0, 0, 8, Metrics::pagePadding);
    m_sections->setSpacing(20);
    QScrollArea *scroll = makeClearScrollArea(listHost, this);
    scroll->setObjectName(QStringLiteral("groups"));

    m_body = new QStackedWidget(this);
    // refresh picks the pages by number, so the empty state has to be added first, as 0, and the
    // list second, as 1.
    m_body->addWidget(empty);
    m_body->addWidget(scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding, 0);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addWidget(
        new Banner(QStringLiteral("warning_amber"),
                   QStringLiteral("CAUTION: Deleting AVDs removes virtual devices entirely. System "
                                  "images require re-download. Cache items are safe to remove."),
                   kAmber, this));
    column->addWidget(m_scanError);
    column->addWidget(m_progress);
    column->addWidget(m_body, 1);

    new HubRedraw(hub, this, [this] { refresh(); });
    // Fills the screen at once, without waiting for a notification from the hub; texts such as the
    // pill's start out empty.
    refresh();
}

void EmulatorScreen::refresh() {
    m_cleanSummary->setTally(m_hub->cleanTally(QStringLiteral("emulator")));
    const bool scanning = m_hub->emulatorScanning;
    const QList<EmulatorItem> &items = m_hub->emulatorItems;
    const qint64 total = m_hub->totalEmulatorSize();

    if (scanning)
        m_header->setSubtitle(QStringLiteral("Scanning emulator data…"));
    else if (items.isEmpty())
        m_header->setSubtitle(QStringLiteral("Scan to find emulator & SDK data"));
    else
        m_header->setSubtitle(countAndSize(items.size(), total) + QStringLiteral(" total"));
    m_totalPill->setText(formatBytes(total));
    m_totalPill->setVisible(!items.isEmpty() && !scanning);
    m_scanButtons->setBusy(scanning);
    m_scanError->setText(m_hub->emulatorScanError);
    m_scanError->setVisible(!m_hub->emulatorScanError.isEmpty());
    m_progress->setVisible(scanning);

    m_emptyText->setText(scanning ? QString() : QStringLiteral("Click Scan to find Android emulator data."));
    // Items from an earlier scan stay visible during a new one if the hub still holds them; with
    // none, a scan shows the empty page with its text blanked.
    m_body->setCurrentIndex(items.isEmpty() ? 0 : 1);
    // Other features notify too (the monitor every few seconds); the cards stay unless the
    // items changed.
    if (m_built && items == m_shown)
        return;
    // m_built lets the first run through even when the list equals what m_shown starts as. m_shown
    // has to be a copy, since items refers to the hub's own list and would otherwise be compared
    // with itself.
    m_built = true;
    m_shown = items;
    // Deleting a layout item doesn't delete its widget, so both have to go. The closing stretch
    // has no widget, and deleting that null pointer does nothing. takeAt returns null once the
    // layout is empty.
    while (QLayoutItem *old = m_sections->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const Group &group : kGroups) {
        QList<EmulatorItem> members;
        for (const EmulatorItem &item : items)
            if (group.holds(item.type))
                members.push_back(item);
        if (!members.isEmpty())
            m_sections->addWidget(section(group, members, this));
    }
    // Takes up spare height so that a few sections stay at the top; the loop above removes it on
    // the next rebuild.
    m_sections->addStretch(1);
}

// Returns as soon as the dialog is open; the answer arrives later through the accepted signal.
// Cancel only rejects the dialog, which leads to no call to the hub.
void EmulatorScreen::_confirmDelete(const EmulatorItem &item) {
    auto *dialog = new DarkDialog(this);
    dialog->setObjectName(QStringLiteral("confirmDelete"));
    // Each request makes a new dialog, and without this they would pile up as children of the
    // screen until it is destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDismissOnOutsidePress();
    dialog->setHeading(QStringLiteral("Confirm Delete"));
    dialog->body()->addWidget(
        new Label(QStringLiteral("Are you sure you want to delete:"), 13, 400, Palette::textSmall, dialog));
    auto *box = new Card(Palette::background, Palette::border, 10, dialog);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    boxColumn->setSpacing(4);
    boxColumn->addWidget(new Label(item.name, 14, 700, Palette::white, box));
    boxColumn->addWidget(new Label(formatBytes(item.sizeBytes), 13, 600, kAccent, box));
    auto *path = new Label(item.path, 10, 400, Palette::whiteAlpha(0.4), box);
    // Wrapped instead of elided as on the card, so the path can be read in full before deciding.
    path->setWordWrap(true);
    boxColumn->addWidget(path);
    box->setMinimumWidth(380);
    dialog->body()->addWidget(box);

    QString warning;
    if (item.type == EmulatorCleanerService::kTypeAvd)
        warning = QStringLiteral("This will permanently delete the virtual device.");
    else if (item.type == EmulatorCleanerService::kTypeSystemImage)
        warning = QStringLiteral("You will need to re-download this system image.");
    if (!warning.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new GlyphLabel(QStringLiteral("warning_amber"), 16, kAmber, dialog));
        auto *text = new Label(warning, 12, 500, kAmber, dialog);
        text->setObjectName(QStringLiteral("deleteWarning"));
        line->addWidget(text, 1);
        dialog->body()->addLayout(line);
    }

    QObject::connect(
        dialog->addAction(QStringLiteral("Cancel"), Palette::textSmall, QStringLiteral("cancelButton")),
        &QAbstractButton::clicked, dialog, &QDialog::reject);
    QObject::connect(
        dialog->addAction(QStringLiteral("Delete"), Palette::red, QStringLiteral("confirmButton")),
        &QAbstractButton::clicked, dialog, &QDialog::accept);
    // The lambda below takes the hub and a copy of the item, because refresh may delete the card,
    // and with it the item its button holds, while the dialog is open. With hub as context, the
    // connection ends if the hub is destroyed.
    AppProvider *hub = m_hub;
    connect(dialog, &QDialog::accepted, hub, [hub, item] { hub->deleteEmulatorItem(item); });
    dialog->open();
}

} // namespace quenra::ui
