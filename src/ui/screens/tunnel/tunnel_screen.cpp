#include "screens/tunnel/tunnel_screen.h"

#include "glyph.h"
#include "kit/badge.h"
#include "kit/card.h"
#include "kit/confirm_dialog.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/icon_button.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/toast.h"
#include "screens/tunnel/tunnel_client.h"
#include "theme.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

const QColor kAccent = Palette::primary;
const QColor kSuccess = Palette::positive;
const QColor kInactive = Palette::orange;
const QColor kFailed = Palette::junk;
const QColor kPanel{0xFF141425};

QFont monospace(int px) {
    QFont font = AppTheme::font(px);
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QColor statusColor(const QString &status) {
    if (status == QLatin1String("healthy"))
        return kSuccess;
    if (status == QLatin1String("inactive"))
        return kInactive;
    return kFailed;
}

// A small dot with a soft halo in the status colour.
class StatusDot : public QWidget {
public:
    StatusDot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(m_color, 0.3));
        p.drawEllipse(rect());
        p.setBrush(m_color);
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }

private:
    QColor m_color;
};

// A circle with a number or a check mark: the marker of a numbered step.
class StepMarker : public QWidget {
public:
    StepMarker(int diameter, const QString &number, bool done, bool filled, QWidget *parent)
        : QWidget(parent), m_number(number), m_done(done), m_filled(filled) {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_done ? kSuccess : kAccent;
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(m_filled ? Qt::NoPen : QPen(color, 2));
        p.setBrush(m_filled ? color : Palette::withOpacity(color, 0.15));
        p.drawEllipse(r);
        if (m_done) {
            Glyph::paint(p, r, QStringLiteral("check"), int(width() * 0.55), color);
        } else {
            p.setPen(m_filled ? Palette::white : color);
            p.setFont(AppTheme::font(int(width() * 0.45), 700));
            p.drawText(r, Qt::AlignCenter, m_number);
        }
    }

private:
    QString m_number;
    bool m_done;
    bool m_filled;
};

QWidget *tintedBox(const QString &icon, const QString &text, const QColor &color,
                   QWidget *trailing = nullptr) {
    auto *box = new Card(Palette::withOpacity(color, 0.12), Palette::withOpacity(color, 0.35), 10);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new GlyphLabel(icon, 20, color));
    auto *label = new Label(text, 13, 500, color);
    label->setObjectName(QStringLiteral("boxText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    if (trailing)
        row->addWidget(trailing);
    return box;
}

QString inputStyle() {
    return QStringLiteral("QLineEdit, QComboBox { background: %1; color: white; border: 1px solid %2;"
                          " border-radius: 8px; padding: 8px 10px; }")
        .arg(Palette::background.name(), Palette::controlOutline.name());
}

} // namespace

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
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    _loadStatus();
    rebuild();
}

QString TunnelScreen::errorText(const QString &error) {
    QString text = error;
    return text.remove(QStringLiteral("Exception: "));
}

QString TunnelScreen::connectionCommand() const {
    return QStringLiteral("cloudflared.exe service install ") + m_state.tunnelToken.value_or(QString());
}

void TunnelScreen::changed() {
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawPending = false;
        rebuild();
    });
}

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
    if (!m_state.tunnelToken)
        return;
    m_state.error.reset();
    changed();
    m_client->service()
        ->installService(*m_state.tunnelToken)
        .then(this, [this](const TunnelResult<QString> &r) {
            if (!r.ok()) {
                setError(r.error);
                changed();
                return;
            }
            m_state.cloudflaredInstalled = true;
            Toast::show(this, QStringLiteral("Cloudflared service installed successfully!"), kSuccess);
            _loadStatus();
        });
}

void TunnelScreen::_createUrl() {
    const QString subdomain = m_subdomain->text().trimmed().toLower();
    const QString portText = m_port->text().trimmed();
    if (subdomain.isEmpty() || portText.isEmpty())
        return;
    bool ok = false;
    const int port = portText.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        setError(QStringLiteral("Invalid port number"));
        changed();
        return;
    }
    m_state.creating = true;
    m_state.error.reset();
    changed();
    const QString serviceType = m_state.serviceType;
    m_client->refreshKey(this, [this, port, serviceType, subdomain] {
        m_client->service()
            ->createUrl(port, serviceType, subdomain)
            .then(this, [this](const TunnelResult<TunnelUrl> &r) {
                m_state.creating = false;
                if (r.ok()) {
                    m_subdomain->clear();
                    m_port->clear();
                    _loadStatus();
                } else {
                    setError(r.error);
                }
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
                _loadStatus();
            } else {
                setError(r.error);
                changed();
            }
        });
    });
}

void TunnelScreen::_confirmDelete(const TunnelUrl &address) {
    const QString message =
        QStringLiteral("This will remove ") + address.fullUrl + QStringLiteral("\nand its DNS record.");
    if (ConfirmDialog::ask(this, QStringLiteral("Delete URL?"), message, QStringLiteral("Delete"), kFailed))
        _deleteUrl(address.id);
}

// ---- page ----

void TunnelScreen::rebuild() {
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
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tunnelPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(Metrics::pagePadding, Metrics::pagePadding, Metrics::pagePadding,
                               Metrics::pagePadding);
    column->setSpacing(16);
    column->addWidget(_buildHeader());
    if (m_state.error)
        column->addWidget(_buildError());
    if (!m_state.registered) {
        column->addWidget(_buildSetupWizard());
    } else {
        column->addWidget(_buildStatusCard());
        column->addWidget(_buildActivationGuide());
    }
    column->addStretch(1);
    scroll->setWidget(body);
    m_page = scroll;
    m_layout->addWidget(m_page);
}

QWidget *TunnelScreen::_buildHeader() {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *tile = new Card(kAccent, Qt::transparent, 12);
    tile->setFixedSize(48, 48);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new GlyphLabel(QStringLiteral("cloud"), 26, Palette::white), 0, Qt::AlignCenter);
    row->addWidget(tile);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new Label(QStringLiteral("Cloudflare Tunnels"), 22, 700, Palette::white));
    titleRow->addWidget(Badge::tinted(QStringLiteral("PREMIUM"), kAccent, 9, 700, 0.2), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(new Label(QStringLiteral("Expose localhost to the internet with custom subdomains"), 13,
                                400, Palette::textSmall));
    row->addLayout(titles, 1);

    auto *refresh = new IconButton(QStringLiteral("refresh"), Palette::textMedium, 22);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setEnabled(!m_state.loading);
    connect(refresh, &QAbstractButton::clicked, this, [this] { _loadStatus(); });
    row->addWidget(refresh);
    return header;
}

QWidget *TunnelScreen::_buildError() {
    auto *close = new IconButton(QStringLiteral("close"), kFailed, 18);
    close->setObjectName(QStringLiteral("errorClose"));
    close->setToolTip(QStringLiteral("Dismiss"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        m_state.error.reset();
        changed();
    });
    QWidget *box = tintedBox(QStringLiteral("error_outline"), errorText(*m_state.error), kFailed, close);
    box->setObjectName(QStringLiteral("errorBox"));
    return box;
}

QWidget *TunnelScreen::busyButton(const QString &label, const QString &icon, const QString &name, bool busy,
                                  std::function<void()> onTap) {
    auto *button = new GradientButton(busy ? QString() : label, busy ? QString() : icon,
                                      busy ? std::function<void()>() : std::move(onTap));
    button->setObjectName(name);
    button->setFill(kAccent);
    if (busy) {
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new Spinner(18, Palette::white, button);
        spinner->setObjectName(name + QStringLiteral("Spinner"));
        inside->addWidget(spinner, 0, Qt::AlignCenter);
        button->setMinimumWidth(120);
    }
    return button;
}

QWidget *TunnelScreen::_buildSetupWizard() {
    auto *card = new Card(Palette::surface, Palette::withOpacity(kAccent, 0.3), 20);
    card->setObjectName(QStringLiteral("setupWizard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(14);
    column->addWidget(new GlyphLabel(QStringLiteral("cloud"), 64, kAccent), 0, Qt::AlignHCenter);
    column->addWidget(new Label(QStringLiteral("Setup Cloudflare Tunnel"), 22, 700, Palette::white), 0,
                      Qt::AlignHCenter);
    auto *intro =
        new Label(QStringLiteral("Create a secure tunnel to expose your local services\nwith custom "
                                 "subdomains. You get 2 URLs per device."),
                  13, 400, Palette::textSmall);
    intro->setAlignment(Qt::AlignCenter);
    column->addWidget(intro, 0, Qt::AlignHCenter);

    auto *steps = new Card(kPanel, Palette::border, 12);
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(20, 16, 20, 16);
    stepColumn->setSpacing(10);
    const QStringList texts{QStringLiteral("Register your device with our server"),
                            QStringLiteral("Download & install cloudflared"),
                            QStringLiteral("Install the tunnel service with your token"),
                            QStringLiteral("Create subdomains pointing to your localhost")};
    for (int i = 0; i < texts.size(); ++i)
        stepColumn->addWidget(_stepRow(i + 1, texts[i]));
    steps->setMaximumWidth(520);
    column->addWidget(steps, 0, Qt::AlignHCenter);
    column->addWidget(busyButton(QStringLiteral("Register Device"), QStringLiteral("app_registration"),
                                 QStringLiteral("registerButton"), m_state.registering,
                                 [this] { _register(); }),
                      0, Qt::AlignHCenter);
    return card;
}

QWidget *TunnelScreen::_stepRow(int number, const QString &text) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new StepMarker(24, QString::number(number), false, true, row));
    layout->addWidget(new Label(text, 13, 400, Palette::textMedium), 1);
    return row;
}

QWidget *TunnelScreen::_buildStatusCard() {
    const QColor color = statusColor(m_state.tunnelStatus);
    auto *card = new Card(Palette::surface, Palette::withOpacity(color, 0.3), 14);
    card->setObjectName(QStringLiteral("statusCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    row->addWidget(new StatusDot(color, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *status = new Label(QStringLiteral("Tunnel: ") + m_state.tunnelStatus, 15, 600, color);
    status->setObjectName(QStringLiteral("tunnelStatusText"));
    texts->addWidget(status);
    if (m_state.tunnelId) {
        auto *id = new Label(QStringLiteral("ID: ") + m_state.tunnelId->left(12) + QStringLiteral("…"), 11,
                             400, Palette::textSmall);
        id->setObjectName(QStringLiteral("tunnelIdText"));
        id->setFont(monospace(11));
        texts->addWidget(id);
    }
    row->addLayout(texts, 1);
    auto *count = new Label(QStringLiteral("%1 / %2 URLs").arg(m_state.urls.size()).arg(m_state.maxUrls), 13,
                            600, Palette::textMedium);
    count->setObjectName(QStringLiteral("urlCount"));
    row->addWidget(count);
    return card;
}

QWidget *TunnelScreen::_guideStep(int number, const QString &title, const QString &text, bool done) {
    auto *step = new QWidget;
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new StepMarker(30, QString::number(number), done, false, step), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new Label(title, 14, 600, done ? kSuccess : Palette::white));
    texts->addWidget(new Label(text, 12, 400, Palette::textSmall));
    row->addLayout(texts, 1);
    return step;
}

QWidget *TunnelScreen::_guideConnector() {
    auto *holder = new QWidget;
    holder->setFixedHeight(18);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(14, 0, 0, 0);
    auto *line = new Card(Palette::border, Qt::transparent, 1);
    line->setFixedSize(2, 18);
    row->addWidget(line);
    row->addStretch(1);
    return holder;
}

QWidget *TunnelScreen::_guideActionBtn(const QString &label, const QString &icon, const QColor &color,
                                       const QString &name, std::function<void()> onTap) {
    auto *button = new GradientButton(label, icon, std::move(onTap));
    button->setObjectName(name);
    button->setFill(color);
    return button;
}

QWidget *TunnelScreen::_buildActivationGuide() {
    auto *panel = new Card(kPanel, Palette::border, 16);
    panel->setObjectName(QStringLiteral("activationGuide"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(6);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new GlyphLabel(QStringLiteral("rocket_launch"), 26, kInactive), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new Label(QStringLiteral("Activate Your Tunnel"), 17, 700, Palette::white));
    titles->addWidget(new Label(QStringLiteral("Follow these steps to get your tunnel running"), 12, 400,
                                Palette::textSmall));
    heading->addLayout(titles, 1);
    column->addLayout(heading);
    column->addSpacing(12);

    column->addWidget(_guideStep(1, QStringLiteral("Register device"),
                                 QStringLiteral("Device registered with the server"), true));
    column->addWidget(_guideConnector());
    const bool healthy = m_state.healthy();
    column->addWidget(_guideStep(2, QStringLiteral("Connect your device"),
                                 healthy
                                     ? QStringLiteral("Device is connected to Cloudflare")
                                     : QStringLiteral("Download cloudflared and run the connection command"),
                                 healthy));
    if (!healthy) {
        auto *actions = new QHBoxLayout;
        actions->setContentsMargins(44, 8, 0, 0);
        actions->setSpacing(10);
        if (!m_state.cloudflaredInstalled.value_or(false))
            actions->addWidget(
                _guideActionBtn(QStringLiteral("Download cloudflared"), QStringLiteral("download"), kAccent,
                                QStringLiteral("downloadButton"),
                                [this] { QDesktopServices::openUrl(QUrl(m_client->installerUrl())); }));
        if (m_state.tunnelToken)
            actions->addWidget(
                _guideActionBtn(QStringLiteral("Auto Install Service"), QStringLiteral("play_arrow"),
                                kSuccess, QStringLiteral("installButton"), [this] { _installService(); }));
        actions->addWidget(_guideActionBtn(QStringLiteral("Refresh Status"), QStringLiteral("refresh"),
                                           kInactive, QStringLiteral("refreshStatusButton"),
                                           [this] { _loadStatus(); }));
        actions->addStretch(1);
        column->addLayout(actions);

        if (m_state.tunnelToken) {
            auto *box = new Card(Palette::background, Palette::border, 10);
            box->setObjectName(QStringLiteral("commandBox"));
            auto *boxColumn = new QVBoxLayout(box);
            boxColumn->setContentsMargins(14, 12, 14, 12);
            boxColumn->setSpacing(8);
            auto *top = new QHBoxLayout;
            top->addWidget(new GlyphLabel(QStringLiteral("terminal"), 18, Palette::textSmall));
            top->addWidget(new Label(QStringLiteral("Connection Command"), 13, 600, Palette::white), 1);
            auto *copy = new GradientButton(QStringLiteral("Copy"), QStringLiteral("content_copy"), [this] {
                QGuiApplication::clipboard()->setText(connectionCommand());
                Toast::show(this, QStringLiteral("✓ Command copied to clipboard!"), kSuccess);
            });
            copy->setObjectName(QStringLiteral("copyCommandButton"));
            copy->setFill(kAccent);
            top->addWidget(copy);
            boxColumn->addLayout(top);
            auto *command = new Label(connectionCommand(), 12, 400, kSuccess);
            command->setObjectName(QStringLiteral("commandText"));
            command->setFont(monospace(12));
            command->setWordWrap(true);
            command->setTextInteractionFlags(Qt::TextSelectableByMouse);
            boxColumn->addWidget(command);
            boxColumn->addWidget(
                new Label(QStringLiteral("Open CMD or PowerShell as Administrator and paste this "
                                         "command.\nThis connects your device to the Cloudflare tunnel."),
                          12, 400, kInactive));
            auto *indent = new QHBoxLayout;
            indent->setContentsMargins(44, 8, 0, 0);
            indent->addWidget(box);
            column->addLayout(indent);
        }
    } else {
        column->addSpacing(10);
        QWidget *allSet = tintedBox(QStringLiteral("check_circle"),
                                    QStringLiteral("All set! You can now create URLs below."), kSuccess);
        allSet->setObjectName(QStringLiteral("allSetBox"));
        column->addWidget(allSet);
        column->addSpacing(10);
        column->addWidget(_buildUrlForm());
        column->addWidget(_buildUrlList());
    }
    return panel;
}

QWidget *TunnelScreen::_buildUrlForm() {
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("urlForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Label(QStringLiteral("Add URL"), 15, 700, Palette::white));
    const bool room = m_state.urls.size() < m_state.maxUrls;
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
    m_subdomain->setParent(field);
    m_subdomain->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: white; border: none;"
                       " padding: 8px 0 8px 10px; }"));
    m_subdomain->setProperty("focusRingOnParent", true);
    fieldRow->addWidget(m_subdomain, 1);
    if (!m_state.domain.isEmpty()) {
        auto *domain = new Label(QStringLiteral(".") + m_state.domain, 13, 400, Palette::textSmall);
        domain->setObjectName(QStringLiteral("domainSuffix"));
        fieldRow->addWidget(domain);
    }
    m_subdomain->show();
    row->addWidget(field, 3);
    m_port->setParent(form);
    m_port->setMaximumWidth(110);
    m_port->show();
    row->addWidget(m_port, 1);

    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("serviceTypeChoice"));
    type->setStyleSheet(inputStyle());
    type->addItem(QStringLiteral("HTTP"), QStringLiteral("http"));
    type->addItem(QStringLiteral("HTTPS"), QStringLiteral("https"));
    type->setCurrentIndex(std::max(0, type->findData(m_state.serviceType)));
    connect(type, &QComboBox::currentIndexChanged, this,
            [this, type](int) { m_state.serviceType = type->currentData().toString(); });
    row->addWidget(type);
    row->addWidget(busyButton(QStringLiteral("Create"), QStringLiteral("add"), QStringLiteral("createButton"),
                              m_state.creating, [this] { _createUrl(); }));
    column->addLayout(row);
    connect(m_port, &QLineEdit::returnPressed, this, &TunnelScreen::_createUrl, Qt::UniqueConnection);
    return form;
}

QWidget *TunnelScreen::_buildUrlList() {
    if (m_state.urls.isEmpty()) {
        EmptyState::Style style = EmptyState::defaultStyle();
        style.glyphSize = 40;
        style.titlePx = 15;
        auto *empty = new EmptyState(QStringLiteral("link_off"), QStringLiteral("No URLs yet"),
                                     QStringLiteral("Create a subdomain above to get started"), style);
        empty->setObjectName(QStringLiteral("noUrls"));
        return empty;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("urlList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Label(QStringLiteral("Active URLs"), 15, 700, Palette::white));
    for (const TunnelUrl &address : m_state.urls)
        column->addWidget(_buildUrlRow(address));
    return list;
}

QWidget *TunnelScreen::_buildUrlRow(const TunnelUrl &address) {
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
    connect(open, &QAbstractButton::clicked, this,
            [full = address.fullUrl] { QDesktopServices::openUrl(QUrl(full)); });
    auto *remove = new IconButton(QStringLiteral("delete_outline"), kFailed, 18);
    remove->setObjectName(QStringLiteral("deleteUrl"));
    remove->setToolTip(QStringLiteral("Delete"));
    connect(remove, &QAbstractButton::clicked, this, [this, address] { _confirmDelete(address); });
    layout->addWidget(copy);
    layout->addWidget(open);
    layout->addWidget(remove);
    return row;
}

} // namespace quenra::ui
