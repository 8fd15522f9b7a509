#include "screens/tunnel/url_section.h"

#include "glyph.h"
#include "kit/card.h"
#include "kit/empty_state.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "kit/toast.h"
#include "screens/tunnel/tunnel_look.h"
#include "tunnel/tunnel_checks.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace quenra::ui {

using namespace tunnel;

UrlSection::UrlSection(const TunnelScreenState &state, QLineEdit *subdomain, QLineEdit *port, Actions actions,
                       QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // As far apart as the steps of the guide the section sits in.
    column->setSpacing(6);
    column->addWidget(buildForm(state, subdomain, port));
    column->addWidget(buildList(state.urls));
}

QWidget *UrlSection::buildForm(const TunnelScreenState &state, QLineEdit *subdomain, QLineEdit *port) {
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("urlForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Label(QStringLiteral("Add URL"), 15, 700, Palette::white));
    // With the default maximum of 2, one existing address leaves room and two do not. At the limit
    // the form ends after the hint line and the inputs are not touched, so they keep the parent
    // they had.
    const bool room = state.urls.size() < state.maxUrls;
    auto *line = new Label(room ? QStringLiteral("Create a subdomain pointing to your localhost port")
                                : QStringLiteral("Maximum URLs reached. Delete one to add another."),
                           12, 400, room ? Palette::textSmall : kInactive);
    line->setObjectName(QStringLiteral("formLine"));
    column->addWidget(line);
    if (!room)
        return form;

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // The domain follows the subdomain inside the field, as its suffix: the field draws the frame
    // and the input inside it has none.
    auto *field = new Card(Palette::background, Palette::controlOutline, 8);
    field->setObjectName(QStringLiteral("subdomainField"));
    field->setProperty("focusRingRadius", 8);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 10, 0);
    fieldRow->setSpacing(0);
    // setParent() hides a widget even if it was visible, which is why show() follows below, as it
    // does for the port. From here on the field owns the input and would destroy it along with
    // itself.
    subdomain->setParent(field);
    subdomain->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none;"
                                            " padding: 8px 0 8px 10px; }"));
    subdomain->setProperty("focusRingOnParent", true);
    fieldRow->addWidget(subdomain, 1);
    // A domain of example.com gives the suffix .example.com; while the domain is empty the field
    // holds the input alone.
    if (!state.domain.isEmpty()) {
        auto *domain = new Label(QStringLiteral(".") + state.domain, 13, 400, Palette::textSmall);
        domain->setObjectName(QStringLiteral("domainSuffix"));
        fieldRow->addWidget(domain);
    }
    subdomain->show();
    row->addWidget(field, 3);
    port->setParent(form);
    port->setMaximumWidth(110);
    port->show();
    row->addWidget(port, 1);

    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("serviceTypeChoice"));
    type->setStyleSheet(inputStyle());
    // The second argument is the value that is matched against state.serviceType and handed to
    // chooseServiceType; the first is just the label.
    type->addItem(QStringLiteral("HTTP"), QStringLiteral("http"));
    type->addItem(QStringLiteral("HTTPS"), QStringLiteral("https"));
    // findData() gives -1 for a type that is not offered, and the max turns that into 0, HTTP;
    // "https" gives 1. The index is set before the signal is connected, so restoring the choice
    // does not call chooseServiceType.
    type->setCurrentIndex(std::max(0, type->findData(state.serviceType)));
    connect(type, &QComboBox::currentIndexChanged, this,
            [this, type](int) { m_actions.chooseServiceType(type->currentData().toString()); });
    row->addWidget(type);
    row->addWidget(busyButton(QStringLiteral("Create"), QStringLiteral("add"), QStringLiteral("createButton"),
                              state.creating, m_actions.create));
    column->addLayout(row);
    return form;
}

QWidget *UrlSection::buildList(const QList<TunnelUrl> &urls) {
    if (urls.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("link_off"), QStringLiteral("No URLs yet"),
                                     QStringLiteral("Create a subdomain above to get started"));
        empty->setObjectName(QStringLiteral("noUrls"));
        return empty;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("urlList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Label(QStringLiteral("Active URLs"), 15, 700, Palette::white));
    for (const TunnelUrl &address : urls)
        column->addWidget(buildRow(address));
    return list;
}

QWidget *UrlSection::buildRow(const TunnelUrl &address) {
    auto *row = new Card(Palette::surface, Palette::border, 10);
    row->setObjectName(QStringLiteral("urlRow%1").arg(address.id));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(12);
    layout->addWidget(new GlyphLabel(QStringLiteral("link"), 20, kAccent));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *url = new Label(address.fullUrl, 13, 600, kAccent);
    url->setFont(monospace(13));
    texts->addWidget(url);
    texts->addWidget(
        new Label(QStringLiteral("→ %1://localhost:%2").arg(address.serviceType).arg(address.port), 11, 400,
                  Palette::textSmall));
    layout->addLayout(texts, 1);

    auto *copy = new IconButton(QStringLiteral("content_copy"), Palette::textMedium, 18);
    copy->setObjectName(QStringLiteral("copyUrl"));
    copy->setToolTip(QStringLiteral("Copy URL"));
    connect(copy, &QAbstractButton::clicked, this, [this, full = address.fullUrl] {
        QGuiApplication::clipboard()->setText(full);
        Toast::show(this, QStringLiteral("URL copied!"), kSuccess);
    });
    auto *open = new IconButton(QStringLiteral("open_in_new"), Palette::textMedium, 18);
    open->setObjectName(QStringLiteral("openUrl"));
    open->setToolTip(QStringLiteral("Open in browser"));
    // The back-end names the address: a file:// or other scheme would have the system run it.
    connect(open, &QAbstractButton::clicked, this, [this, full = address.fullUrl] {
        if (const QString problem = browserAddressProblem(full); !problem.isEmpty())
            Toast::show(this, problem, kFailed);
        else
            QDesktopServices::openUrl(QUrl(full));
    });
    auto *remove = new IconButton(QStringLiteral("delete_outline"), kFailed, 18);
    remove->setObjectName(QStringLiteral("deleteUrl"));
    remove->setToolTip(QStringLiteral("Delete"));
    connect(remove, &QAbstractButton::clicked, this, [this, address] { m_actions.remove(address); });
    layout->addWidget(copy);
    layout->addWidget(open);
    layout->addWidget(remove);
    return row;
}

} // namespace quenra::ui
