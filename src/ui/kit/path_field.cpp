/*
 * Turns typed or picked text into a scan root and ties a scan's error to the text that caused it.
 * takeRoot normalises the input and records it in m_taken; showProblem, called after it, compares
 * the field with that record, and the textChanged handler clears the error once the two differ.
 * The last folder is one static value shared by all fields, written by takeRoot and browse and
 * read when a field is built without text.
 */
#include "kit/path_field.h"

#include "fs/path_text.h"
#include "glyph.h"
#include "hub/app_provider.h"
#include "kit/empty_state.h"
#include "kit/text_button.h"
#include "kit/toast.h"
#include "theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>

namespace quenra::ui {

namespace {

// The folder last scanned or chosen through any field, for the next field that opens.
QString &lastFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString PathField::startFolder() {
    return lastFolder().isEmpty() ? QDir::toNativeSeparators(AppProvider::defaultScanPath()) : lastFolder();
}

PathField::PathField(const QString &text, const QString &hint, const QString &pickerTitle, QWidget *parent)
    : Card(Palette::surface, Palette::controlOutline, 10, parent),
      m_edit(new QLineEdit(text.isEmpty() ? startFolder() : text, this)),
      m_pickerTitle(pickerTitle.isEmpty() ? QStringLiteral("Select folder") : pickerTitle) {
    setFixedHeight(Metrics::buttonHeight);
    // Read back from the input, since an empty text argument was replaced by the start folder.
    m_taken = m_edit->text();
    m_edit->setObjectName(QStringLiteral("pathEdit"));
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    m_edit->setFont(AppTheme::font(13));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textMedium);
    pal.setColor(QPalette::PlaceholderText, Palette::textSmall);
    m_edit->setPalette(pal);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));

    auto *browse = m_browse = new TextButton(QStringLiteral("Browse"), Palette::accentLight, 12, 600, this);
    browse->setObjectName(QStringLiteral("browseButton"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 6, 0);
    row->setSpacing(8);
    row->addWidget(new GlyphLabel(QStringLiteral("folder"), 18, Palette::textSmall, this), 0,
                   Qt::AlignVCenter);
    row->addWidget(m_edit, 1);
    row->addWidget(browse, 0, Qt::AlignVCenter);

    m_picker = [](QWidget *parent, const QString &title, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    connect(browse, &QAbstractButton::clicked, this, &PathField::browse);
    connect(m_edit, &QLineEdit::textChanged, this, &PathField::textChanged);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &now) {
        if (m_problemTarget && now != m_taken)
            m_problemTarget->setProblem(QString());
    });
    // While Scan is hidden or disabled, Enter does nothing, so it can't start a second scan.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_submit && m_submit->isVisible() && m_submit->isEnabled())
            m_submit->click();
    });
    // The ring goes round the whole field, which draws the input's frame.
    m_edit->setProperty("focusRingOnParent", true);
    // Set on the field, not the input, because the ring reads its radius from the widget it is
    // drawn on; 10 matches the value given to Card.
    setProperty("focusRingRadius", 10);
}

QString PathField::text() const {
    return m_edit->text();
}

void PathField::setText(const QString &text) {
    // The change signal fires while m_taken still holds the earlier text, so an error shown for a
    // different root is cleared first.
    m_edit->setText(text);
    m_taken = text; // a field given back its text shows what that root met
}

std::optional<QString> PathField::takeRoot() {
    const fs::TypedRoot root = fs::typedRoot(fs::expandTypedPath(m_edit->text()), false);
    if (!root.error.isEmpty()) {
        Toast::show(this, root.error, Palette::red);
        // A refused text stays in the field for correction, and neither m_taken nor the last
        // folder changes.
        return std::nullopt;
    }
    if (!root.path.isEmpty() && root.path != m_edit->text())
        m_edit->setText(root.path);
    // Recorded after the rewrite: if "C:" became "C:\", keeping "C:" here would make showProblem
    // see a mismatch and drop the error.
    m_taken = m_edit->text();
    if (!root.path.isEmpty())
        lastFolder() = root.path;
    // An empty root is still a value, so callers must tell it apart from the nullopt of a refused
    // text.
    return root.path;
}

void PathField::showProblem(EmptyState *target, const QString &problem) {
    m_problemTarget = target;
    // If "D:\a" was taken and the field now reads "D:\b", the target gets an empty problem instead
    // of an outdated one.
    target->setProblem(m_edit->text() == m_taken ? problem : QString());
}

void PathField::browse() {
    const QString chosen = m_picker(this, m_pickerTitle, fs::expandTypedPath(m_edit->text()));
    if (!chosen.isEmpty()) {
        // m_taken is left alone, so picking a different folder clears a shown error and picking
        // the same one keeps it.
        m_edit->setText(QDir::toNativeSeparators(chosen));
        lastFolder() = m_edit->text();
    }
}

} // namespace quenra::ui
