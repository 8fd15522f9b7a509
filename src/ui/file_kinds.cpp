/*
 * Sorts files into kinds by extension and gives each kind its glyph, colour and legend name. One
 * static table feeds all three lookups: extension to kind, kind to style, and the list of styles.
 * It is built on first use and not changed afterwards, so the references handed out stay good
 * while the program runs.
 */
#include "file_kinds.h"

#include <QStringList>

namespace quenra::ui {

namespace {

struct KindRow {
    FileKindStyle style;
    QStringList extensions;
};

// Row order is the legend's order, and the catch-all row must stay last because fileKindStyle
// falls back to it. Extensions are written in lower case with their dot, the form fileKindOf
// compares.
const QList<KindRow> &rows() {
    static const QList<KindRow> table{
        {{FileKind::archive, QStringLiteral("archive"), QColor::fromRgba(0xFFFFC107), QStringLiteral("Archives")},
         {".zip", ".rar", ".7z", ".tar", ".gz"}},
        {{FileKind::video, QStringLiteral("movie"), QColor::fromRgba(0xFF9C27B0), QStringLiteral("Videos")},
         {".mp4", ".mkv", ".avi", ".mov", ".wmv"}},
        {{FileKind::disc, QStringLiteral("album"), QColor::fromRgba(0xFF2196F3), QStringLiteral("Disc images")},
         {".iso", ".img"}},
        {{FileKind::program, QStringLiteral("apps"), QColor::fromRgba(0xFF4CAF50), QStringLiteral("Programs")},
         {".exe", ".msi"}},
        {{FileKind::text, QStringLiteral("description"), QColor::fromRgba(0xFF9E9E9E), QStringLiteral("Text")},
         {".log", ".txt", ".csv"}},
        {{FileKind::pdf, QStringLiteral("picture_as_pdf"), QColor::fromRgba(0xFFF44336), QStringLiteral("PDF")},
         {".pdf"}},
        {{FileKind::system, QStringLiteral("settings"), QColor::fromRgba(0xFF607D8B), QStringLiteral("System files")},
         {".dll", ".sys"}},
        {{FileKind::other, QStringLiteral("insert_drive_file"), QColor::fromRgba(0xFF555577),
          QStringLiteral("Other files")},
         {}},
    };
    return table;
}

} // namespace

FileKind fileKindOf(const QString &extension) {
    // ".ZIP" becomes ".zip" and matches the archive row; "zip" without its dot, or an empty
    // extension, ends as other.
    const QString ext = extension.toLower();
    for (const KindRow &row : rows())
        if (row.extensions.contains(ext))
            return row.style.kind;
    return FileKind::other;
}

const FileKindStyle &fileKindStyle(FileKind kind) {
    for (const KindRow &row : rows())
        if (row.style.kind == kind)
            return row.style;
    // Reached only for a kind that has no row.
    return rows().last().style;
}

const QList<FileKindStyle> &fileKindStyles() {
    static const QList<FileKindStyle> styles = [] {
        QList<FileKindStyle> out;
        for (const KindRow &row : rows())
            out << row.style;
        return out;
    }();
    return styles;
}

} // namespace quenra::ui
