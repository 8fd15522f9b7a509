/*
 * Draws one project as a row and keeps it in step with two sources: the project record copied into
 * the card and the clean maps of the shared hub. The constructor builds the widgets once;
 * refresh() then sets their texts, colours and action page from the status that projectStatus()
 * works out. It runs at the end of construction, from setProject() and from the hub redraw hook. A
 * tap on Clean goes to the hub and leaves the widgets alone, so the card changes its look when a
 * later refresh reads the hub's maps.
 */
#include "screens/projects/project_card.h"

#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/copy_on_click.h"
#include "kit/elided_label.h"
#include "kit/focus_keeper.h"
#include "kit/hub_redraw.h"
#include "kit/label.h"
#include "kit/progress_ring.h"
#include "kit/small_button.h"
#include "kit/active_badge.h"
#include "theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenra::ui {

namespace {

// A 10-pixel dot with a soft glow around it.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(20, 20); }
    void setColor(const QColor &color) {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The centre is taken in floating point: for this 20-pixel square that is (10, 10), where
        // the integer QRect::center() would give (9, 9) and push the glow over the edge.
        const QPointF c = QRectF(rect()).center();
        QRadialGradient glow(c, 10);
        // The stops are fractions of the 10-pixel radius: half opacity up to 4 pixels out, then
        // fading to nothing at the rim. The solid dot painted afterwards has a radius of 5, so it
        // covers the flat part and leaves just the fade visible.
        glow.setColorAt(0.4, Palette::withOpacity(m_color, 0.5));
        glow.setColorAt(1.0, Palette::withOpacity(m_color, 0.0));
        p.setBrush(glow);
        p.drawEllipse(c, 10, 10);
        p.setBrush(m_color);
        p.drawEllipse(c, 5, 5);
    }

private:
    QColor m_color = Palette::completed;
};

// The values double as page indexes of the action stack, so they must start at 0, have no gaps and
// follow the order in which the constructor inserts the pages.
enum ActionPage { cleanPage, spinnerPage, donePage };

} // namespace

// The first match wins. A running clean hides the result of an earlier one, and a successful
// result hides the build size: a cleaned project with 5 MB left over still counts as cleaned. A
// path without an entry in the cleaning map reads as false, that is, not being cleaned.
ProjectStatus projectStatus(const AppProvider &hub, const FlutterProject &project) {
    if (hub.cleaningProjects.value(project.path))
        return ProjectStatus::cleaning;
    const auto cleaned = hub.cleanedProjects.constFind(project.path);
    if (cleaned != hub.cleanedProjects.cend() && *cleaned)
        return ProjectStatus::cleaned;
    // A false entry counts as a failure only when output was stored for the same path. Without
    // that text the build size decides, as if no clean had been tried.
    if (cleaned != hub.cleanedProjects.cend() && hub.projectCleanOutput.contains(project.path))
        return ProjectStatus::failed;
    return project.buildSize > 0 ? ProjectStatus::hasBuildOutput : ProjectStatus::nothingToClean;
}

ProjectCard::ProjectCard(AppProvider *hub, const FlutterProject &project, QWidget *parent)
    : Card(Palette::surface, Palette::border, 12, parent), m_hub(hub), m_project(project) {
    setObjectName(QStringLiteral("projectCard"));
    FocusKeeper::setKey(this, project.path);

    m_dot = new StatusDot(this);
    m_dot->setObjectName(QStringLiteral("statusDot"));

    auto *tile = new Card(Palette::withOpacity(Palette::primary, 0.15), Qt::transparent, 10, this);
    tile->setFixedSize(38, 38);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new GlyphLabel(QStringLiteral("flutter_dash"), 20, Palette::primary, tile), 0,
                          Qt::AlignCenter);

    m_name = new ElidedLabel(project.name, 14, 600, Palette::textMedium, 1, this);
    m_name->setObjectName(QStringLiteral("projectName"));
    m_path = new ElidedLabel(project.path, 11, 400, Palette::textSmall, 1, this);
    m_path->setElideMode(Qt::ElideMiddle);
    m_path->setObjectName(QStringLiteral("projectPath"));
    copyOnClick(m_path, project.path);
    m_failure = new ElidedLabel(QString(), 11, 400, Palette::junk, 2, this);
    m_failure->setObjectName(QStringLiteral("cleanFailure"));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_active = new ActiveBadge(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // Its whole width where there is room, the mark right after it; elided when there is not.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_active, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    names->addWidget(m_path);
    names->addWidget(m_failure);

    m_pill = new Badge(QString(), Palette::reclaimable, Qt::transparent, 12, 700, this);
    m_pill->setObjectName(QStringLiteral("sizePill"));
    auto *pillColumn = new QVBoxLayout;
    pillColumn->setSpacing(3);
    pillColumn->addWidget(m_pill, 0, Qt::AlignHCenter);
    pillColumn->addWidget(new Label(QStringLiteral("build size"), 10, 400, Palette::textSmall, this), 0,
                          Qt::AlignHCenter);

    m_action = new QStackedWidget(this);
    m_action->setObjectName(QStringLiteral("actionArea"));
    m_action->setFixedSize(90, 36);
    m_clean = new SmallButton(QStringLiteral("Clean"), Palette::primary, {}, m_action);
    m_clean->setObjectName(QStringLiteral("cleanButton"));
    auto *spinnerHost = new QWidget(m_action);
    auto *spinnerLayout = new QHBoxLayout(spinnerHost);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new ProgressRing(20, 2, Palette::primary, spinnerHost);
    spinner->setObjectName(QStringLiteral("cleaningSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    auto *done = new QWidget(m_action);
    done->setObjectName(QStringLiteral("doneMark"));
    auto *doneLayout = new QHBoxLayout(done);
    doneLayout->setContentsMargins(0, 0, 0, 0);
    doneLayout->setSpacing(4);
    doneLayout->addStretch(1);
    doneLayout->addWidget(new GlyphLabel(QStringLiteral("check_circle"), 16, Palette::completed, done));
    doneLayout->addWidget(new Label(QStringLiteral("Done"), 12, 600, Palette::completed, done));
    doneLayout->addStretch(1);
    m_action->insertWidget(cleanPage, m_clean);
    m_action->insertWidget(spinnerPage, spinnerHost);
    m_action->insertWidget(donePage, done);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    row->addLayout(names, 1);
    row->addLayout(pillColumn);
    row->addWidget(m_action, 0, Qt::AlignVCenter);

    // Created once and switched off; refresh() enables it while a clean runs. The card takes
    // ownership of the effect, and it has to be set before the first refresh(), which dereferences
    // graphicsEffect().
    auto *glow = new QGraphicsDropShadowEffect(this);
    glow->setOffset(0, 0);
    glow->setBlurRadius(24);
    glow->setColor(Palette::withOpacity(Palette::primary, 0.2));
    glow->setEnabled(false);
    setGraphicsEffect(glow);

    new HubRedraw(hub, this, [this] { refresh(); });
    // Fills the dot, pill, failure text and action page, which are still at their starting values
    // here. It has to stay after the creation of the widgets, because refresh() uses them
    // directly.
    refresh();
}

void ProjectCard::setProject(const FlutterProject &project) {
    m_project = project;
    refresh();
}

QString ProjectCard::pillText() const {
    return m_pill->text();
}

// The cast holds because the constructor stores a StatusDot in m_dot. That class is local to this
// file, so the header can name it only as a QWidget.
QColor ProjectCard::dotColor() const {
    return static_cast<StatusDot *>(m_dot)->color();
}

void ProjectCard::refresh() {
    m_status = projectStatus(*m_hub, m_project);
    const bool cleaned = m_status == ProjectStatus::cleaned;
    const bool failed = m_status == ProjectStatus::failed;
    const bool hasOutput = m_project.buildSize > 0;

    QColor dot = Palette::completed;
    // Failure outranks leftover output. A project still being cleaned keeps the reclaimable colour
    // as long as its record has a build size; a finished clean turns the dot back even if that
    // size is not yet 0.
    if (failed)
        dot = Palette::junk;
    else if (hasOutput && !cleaned)
        dot = Palette::reclaimable;
    static_cast<StatusDot *>(m_dot)->setColor(dot);
    // Why the last clean failed, on the card and under the pointer on the dot.
    const QString reason = failed ? m_hub->projectCleanOutput.value(m_project.path) : QString();
    m_failure->setVisible(failed);
    m_failure->setText(reason);
    m_dot->setToolTip(reason);

    m_name->setText(m_project.name);
    m_active->setVisible(m_project.active);
    m_active->setDays(m_hub->activeProjectDays());
    m_path->setText(m_project.path);
    if (cleaned)
        m_pill->setText(QStringLiteral("Cleaned"));
    else
        m_pill->setText(m_project.buildSizeFormatted());
    const QColor pillText = cleaned ? Palette::completed : Palette::reclaimable;
    const QColor pillFill = (!hasOutput || cleaned) ? Palette::withOpacity(Palette::completed, 0.12)
                                                    : Palette::withOpacity(Palette::reclaimable, 0.15);
    m_pill->setColors(pillText, pillFill);

    switch (m_status) {
    case ProjectStatus::cleaning:
        m_action->setCurrentIndex(spinnerPage);
        break;
    case ProjectStatus::cleaned:
        m_action->setCurrentIndex(donePage);
        break;
    // Failed, has output and nothing to clean share this page. After a failure with output left,
    // the button can therefore be tapped again; with a build size of 0 it gets an empty callback
    // instead.
    default:
        m_action->setCurrentIndex(cleanPage);
        if (hasOutput) {
            AppProvider *hub = m_hub;
            // m_project is read at the moment of the tap, so the hub gets the record the card
            // holds then, not the one from when the callback was set.
            m_clean->setOnTap([hub, this] { hub->cleanProject(m_project); });
        } else {
            m_clean->setOnTap({});
        }
        break;
    }

    if (cleaned)
        setBorder(Palette::withOpacity(Palette::completed, 0.4));
    else if (failed)
        setBorder(Palette::withOpacity(Palette::junk, 0.4));
    else
        setBorder(Palette::border);
    graphicsEffect()->setEnabled(m_status == ProjectStatus::cleaning);
}

} // namespace quenra::ui
