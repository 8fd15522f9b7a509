#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace quenra::ui {

// What a file is, told by its extension: the colours Large Files gives its rows and the Storage
// treemap its tiles, kept here once.
enum class FileKind { archive, video, disc, program, text, pdf, system, other };

struct FileKindStyle {
    FileKind kind;
    QString glyph;
    QColor color;
    QString legend; // the kind's name in a legend ("Archives")
};

// extension as LargeFileItem keeps it (".zip"; any case); anything unknown is other.
FileKind fileKindOf(const QString &extension);
const FileKindStyle &fileKindStyle(FileKind kind);
// Every kind, in the order a legend lists them.
const QList<FileKindStyle> &fileKindStyles();

} // namespace quenra::ui
