#pragma once

// Rules on the text of a path, decided without asking the file system; the same on every
// system, so that they can be tried everywhere.

#include <QString>

namespace quenra::fs {

// True for a path that names one place whatever the working folder and current drive are:
// "C:\x" or "\\server\share\x" on Windows, "/x" elsewhere. "C:x", "\x", "x" and "" are not.
bool isFullPath(const QString &path);

// Why a path from outside (a shared location, an AI answer) must not be used as it is written,
// or an empty text. Names such a text would reach other than it says: "." or ".." components,
// names that end in a dot or a blank or hold a short-name tail ("~1"), device names ("NUL",
// "COM1.txt"), device and literal forms ("\\?\", "\\.\"), streams ("a:b") and characters
// Windows does not allow in names. Both separators count everywhere.
QString outsidePathFault(const QString &path);

// text as it may be printed or shown: every control character (C0, DEL, C1) and every
// bidirectional override written as an escape ("\n", "\t", "\x1b", "\u202e"), so that a name
// can neither start a line of its own nor send a terminal a command. A lone surrogate (a byte of
// a POSIX name that is not UTF-8) is written "\udcXX" likewise. With keepLineBreaks a
// line break stays one (a message of several lines), the rest is escaped all the same.
QString printable(const QString &text, bool keepLineBreaks = false);

struct TypedRoot {
    QString path;  // native separators, clean; a bare drive "C:" becomes its root "C:\"
    QString error; // set when the text cannot be used as a root; path is then empty
};

// A root folder as the user typed it, brought to the one form every scan starts from. A relative
// path is made absolute against the working folder where allowRelative is set (the command
// line); otherwise it is refused with a text that says so. Nothing is trimmed: a blank at either
// end is part of a name. An empty text, or one of blanks alone, stays empty.
TypedRoot typedRoot(const QString &typed, bool allowRelative);

} // namespace quenra::fs
