#include "screens/tunnel/tunnel_screen.h"

#include "glyph.h"
#include "kit/screen_header.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/clear_scroll_area.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/toast.h"
#include "screens/tunnel/activation_guide.h"
#include "screens/tunnel/setup_wizard.h"
#include "screens/tunnel/tunnel_client.h"
#include "screens/tunnel/tunnel_look.h"
#include "screens/tunnel/tunnel_status_card.h"
#include "screens/tunnel/url_section.h"
#include "theme.h"
#include "tunnel/tunnel_checks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace quenra::ui {

using namespace tunnel;

TunnelScreen::TunnelScreen(TunnelClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_subdomain(new QLineEdit(this)), m_port(new QLineEdit(this)) {
    setObjectName(QStringLiteral("tunnelScreen"));
    m_subdomain->setObjectName(QStringLiteral("subdomainInput"));
    m_subdomain->setPlaceholderText(QStringLiteral("subdomain"));
    m_port->setObjectName(QStringLiteral("portInput"));
    m_port->setPlaceholderText(QStringLiteral("Port"));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    for (QLineEdit *edit : {m_subdomain, m_port}) {
        edit->setStyleSheet(inputStyle());
        edit->setFont(AppTheme::font(13));
        edit->hide();
    }
    // Enter in either field creates the address, as the button does.
    connect(m_port, &QLineEdit::returnPressed, this, &TunnelScreen::_createUrl);
    connect(m_subdomain, &QLineEdit::returnPressed, this, &TunnelScreen::_createUrl);
    // Holds focus while a load shows only the spinner, so that it does not wander off the page.
    setFocusPolicy(Qt::ClickFocus);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    _loadStatus();
    rebuild();
}

// Strips the prefix for display, so "Exception: Timeout" reads "Timeout". The stored error keeps
// its full text.
QString TunnelScreen::errorText(const QString &error) {
    QString text = error;
    return text.remove(QStringLiteral("Exception: "));
}

// Schedules one rebuild for the next turn of the event loop, however many changes come before it.
// The delay also lets a button's click handler finish before its page is replaced.
void TunnelScreen::changed() {
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change made during it schedules another one instead of
        // being lost.
        m_redrawPending = false;
        rebuild();
    });
}

// Stores the text without redrawing; the caller has to call changed.
void TunnelScreen::setError(const QString &error) {
    m_state.error = error;
}

// ---- operations ----

void TunnelScreen::_loadStatus() {
    m_state.loading = true;
    m_state.error.reset();
    changed();
    m_client->refreshKey(this, [this] {
        m_client->service()->getStatus().then(this, [this](const TunnelResult<TunnelStatus> &status) {
            if (!status.ok()) {
                setError(status.error);
                m_state.loading = false;
                changed();
                return;
            }
            m_client->service()->isCloudflaredInstalled().then(this, [this, status](bool installed) {
                const TunnelStatus &s = status.value;
                m_state.registered = s.registered;
                m_state.tunnelStatus = s.tunnelStatus;
                m_state.tunnelToken = s.tunnelToken;
                if (!s.tokenRefusal.isEmpty())
                    setError(s.tokenRefusal);
                m_state.tunnelId = s.tunnelId;
                m_state.urls = s.urls;
                m_state.maxUrls = s.maxUrls;
                m_state.domain = s.domain;
                m_state.cloudflaredInstalled = installed;
                m_state.loading = false;
                changed();
            });
        });
    });
}

void TunnelScreen::_register() {
    m_state.registering = true;
    m_state.error.reset();
    changed();
    m_client->refreshKey(this, [this] {
        m_client->service()->registerDevice().then(this, [this](const TunnelResult<Json> &result) {
            if (result.ok()) {
                const Json device = result.value.is_object() && result.value.contains("device")
                                        ? result.value["device"]
                                        : Json::object();
                auto text = [&device](const char *key) -> std::optional<QString> {
                    if (device.is_object() && device.contains(key) && device[key].is_string())
                        return toQString(device[key].get<std::string>());
                    return std::nullopt;
                };
                m_state.registered = true;
                m_state.tunnelToken = text("tunnelToken");
                if (m_state.tunnelToken) {
                    if (const QString problem = tunnelTokenProblem(*m_state.tunnelToken); !problem.isEmpty()) {
                        m_state.tunnelToken.reset();
                        setError(refusedTokenText(problem));
                    }
                }
                m_state.tunnelId = text("tunnelId");
                m_state.tunnelStatus = text("tunnelStatus").value_or(QStringLiteral("inactive"));
            } else {
                setError(result.error);
            }
            m_state.registering = false;
            changed();
        });
    });
}

void TunnelScreen::_installService() {
    // The token is dereferenced below, which is allowed only when there is one.
    if (!m_state.tunnelToken)
        return;
    m_state.error.reset();
    changed();
    // The account key is not reread here, unlike in the other operations that call the service:
    // the install is given the tunnel token alone.
    m_client->service()
        ->installService(*m_state.tunnelToken)
        .then(this, [this](const TunnelResult<QString> &r) {
            if (!r.ok()) {
                setError(r.error);
                changed();
                return;
            }
            // Set ahead of the reload, so the page still knows of the install if reading the
            // status fails. A reload that succeeds replaces it with the result of a new check.
            m_state.cloudflaredInstalled = true;
            Toast::show(this, QStringLiteral("Cloudflared service installed successfully!"), kSuccess);
            _loadStatus();
        });
}

// Checks the inputs, then asks the service for a new address. An empty field ends it silently,
// while a bad port shows an error.
void TunnelScreen::_createUrl() {
    // Spaces around the name are cut and capitals lowered, so " MyApp " is sent as "myapp".
    const QString subdomain = m_subdomain->text().trimmed().toLower();
    const QString portText = m_port->text().trimmed();
    if (subdomain.isEmpty() || portText.isEmpty())
        return;
    bool ok = false;
    const int port = portText.toInt(&ok);
    // The conversion fails for text such as "80a" and for numbers too large for an int. The range
    // then refuses 0 and 65536.
    if (!ok || port < 1 || port > 65535) {
        setError(QStringLiteral("Invalid port number"));
        changed();
        return;
    }
    m_state.creating = true;
    m_state.error.reset();
    changed();
    // Copied now, so a choice made while the key is being read does not alter this request.
    const QString serviceType = m_state.serviceType;
    m_client->refreshKey(this, [this, port, serviceType, subdomain] {
        m_client->service()
            ->createUrl(port, serviceType, subdomain)
            .then(this, [this](const TunnelResult<TunnelUrl> &r) {
                m_state.creating = false;
                if (r.ok()) {
                    // The fields are emptied only after a success; after a failure the text stays
                    // for another try.
                    m_subdomain->clear();
                    m_port->clear();
                    _loadStatus();
                } else {
                    setError(r.error);
                }
                // After a success the reload has already asked for a redraw, and the two requests
                // become one.
                changed();
            });
    });
}

void TunnelScreen::_deleteUrl(qint64 id) {
    m_state.error.reset();
    changed();
    m_client->refreshKey(this, [this, id] {
        m_client->service()->deleteUrl(id).then(this, [this](const TunnelResult<bool> &r) {
            if (r.ok()) {
                // The list is loaded again instead of being edited here, so the addresses and
                // their limit both come from the service.
                _loadStatus();
            } else {
                setError(r.error);
                changed();
            }
        });
    });
}

// Asks first, naming the full address, and goes on to delete by id only if the answer is yes.
void TunnelScreen::_confirmDelete(const TunnelUrl &address) {
    const QString message =
        QStringLiteral("This will remove ") + address.fullUrl + QStringLiteral("\nand its DNS record.");
    if (ConfirmDialog::ask(this, QStringLiteral("Delete URL?"), message, QStringLiteral("Delete"), kFailed))
        _deleteUrl(address.id);
}

// ---- page ----

void TunnelScreen::rebuild() {
    // Each rebuild makes the page anew: focus inside it goes back to the control of the same
    // name on the new page (the inputs are the same ones), waiting on the screen through a load.
    // The screen holds focus meanwhile, so that hiding the old page does not send it elsewhere.
    // (Focus on the screen itself is such a wait: the name stays.)
    if (QWidget *focused = QApplication::focusWidget(); focused && focused != this && isAncestorOf(focused)) {
        m_focusName = focused->objectName();
        setFocus(Qt::OtherFocusReason);
    }
    // The inputs outlive the page they sit in.
    for (QLineEdit *edit : {m_subdomain, m_port}) {
        edit->setParent(this);
        edit->hide();
    }
    if (m_page) {
        // Out of the tree at once, so nothing finds the old page; deleted once its events are done.
        m_layout->removeWidget(m_page);
        m_page->hide();
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    if (m_state.loading) {
        auto *holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("tunnelLoading"));
        auto *center = new QVBoxLayout(holder);
        center->addWidget(new Spinner(36, kAccent, holder), 0, Qt::AlignCenter);
        m_page = holder;
        m_layout->addWidget(m_page);
        return;
    }
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                               Metrics::pagePadding);
    column->setSpacing(16);
    column->addWidget(_buildHeader());
    if (m_state.error)
        column->addWidget(_buildError());
    if (!m_state.registered) {
        column->addWidget(new SetupWizard(m_state, [this] { _register(); }));
    } else {
        column->addWidget(new TunnelStatusCard(m_state));
        column->addWidget(_buildGuide());
    }
    column->addStretch(1);
    QScrollArea *scroll = makeClearScrollArea(body, this);
    scroll->setObjectName(QStringLiteral("tunnelPage"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = scroll;
    m_layout->addWidget(m_page);
    restoreFocus();
}

void TunnelScreen::restoreFocus() {
    if (m_focusName.isEmpty())
        return;
    // The control itself, else the header's refresh: never a delete button of another row.
    QWidget *target = nullptr;
    for (const QString &candidate : {m_focusName, QStringLiteral("refreshButton")}) {
        for (QWidget *w : m_page->findChildren<QWidget *>(candidate))
            if (!w->isHidden() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                target = w;
                break;
            }
        if (target)
            break;
    }
    if (!target)
        return;
    // The new page is shown by its layout on the next turn; until focus is there the name is
    // kept, so that a rebuild meanwhile aims at the same control.
    QTimer::singleShot(0, target, [this, target] {
        if (QApplication::focusWidget() == this || !QApplication::focusWidget()) {
            target->setFocus(Qt::OtherFocusReason);
            m_focusName.clear();
        }
    });
}

QWidget *TunnelScreen::_buildHeader() {
    auto *header = new ScreenHeader(QStringLiteral("cloud"), QStringLiteral("Cloudflare Tunnels"),
                                    QStringLiteral("Expose localhost to the internet with custom subdomains"),
                                    kAccent);
    header->addTrailing(Badge::tinted(QStringLiteral("PREMIUM"), kAccent, 9, 700, 0.2));

    auto *refresh = new IconButton(QStringLiteral("refresh"), Palette::textMedium, 22);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setEnabled(!m_state.loading);
    connect(refresh, &QAbstractButton::clicked, this, [this] { _loadStatus(); });
    header->addTrailing(refresh);
    return header;
}

QWidget *TunnelScreen::_buildError() {
    // Made before the box because tintedBox takes it as the widget at its end.
    auto *close = new IconButton(QStringLiteral("close"), kFailed, 18);
    close->setObjectName(QStringLiteral("errorClose"));
    close->setToolTip(QStringLiteral("Dismiss"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        m_state.error.reset();
        changed();
    });
    // Requires an error to be present, since it is dereferenced; rebuild tests that before
    // calling.
    QWidget *box = tintedBox(QStringLiteral("error_outline"), errorText(*m_state.error), kFailed, close);
    box->setObjectName(QStringLiteral("errorBox"));
    return box;
}

// Wires the guide's buttons to this screen's operations. The callbacks capture the screen, which
// outlives the guide because the guide sits in its page.
QWidget *TunnelScreen::_buildGuide() {
    ActivationGuide::Actions actions;
    // The address is looked up at the click, so a changed setting applies without a rebuild.
    actions.download = [this] { QDesktopServices::openUrl(QUrl(m_client->installerUrl())); };
    actions.install = [this] { _installService(); };
    actions.refresh = [this] { _loadStatus(); };
    // The guide calls this while it is being constructed, and just for a healthy tunnel. In other
    // states the inputs stay hidden on the screen.
    actions.makeUrlSection = [this] {
        UrlSection::Actions urls;
        urls.create = [this] { _createUrl(); };
        // A choice alone changes nothing on the page.
        urls.chooseServiceType = [this](const QString &type) { m_state.serviceType = type; };
        urls.remove = [this](const TunnelUrl &address) { _confirmDelete(address); };
        // Hands the shared inputs to the section; the next rebuild takes them back.
        return new UrlSection(m_state, m_subdomain, m_port, urls);
    };
    return new ActivationGuide(m_state, actions);
}

} // namespace quenra::ui
