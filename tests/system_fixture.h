#pragma once

// A fake Windows profile for the system cleaner: the environment points USERPROFILE,
// LOCALAPPDATA, APPDATA and TEMP (the same folder as LOCALAPPDATA\Temp, as usual) into a
// temporary folder, SystemRoot stands for C:\Windows off Windows, and a fake `powershell`
// comes first on PATH. Off Windows the desktop trash lies inside it too.

#include "fake_tool.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quenra::test {

struct SystemFixture {
    QTemporaryDir tmp;
    QString profile = tmp.filePath("profile");
    QString local = profile + "/AppData/Local";
    QString roaming = profile + "/AppData/Roaming";
    QString temp = local + "/Temp";
    QString windows = tmp.filePath("windows");
    QString bin = tmp.filePath("bin");
    QString powershellLog = tmp.filePath("powershell.log");
    EnvGuard userProfile{"USERPROFILE", QFile::encodeName(QDir::toNativeSeparators(profile))};
    EnvGuard localAppData{"LOCALAPPDATA", QFile::encodeName(QDir::toNativeSeparators(local))};
    EnvGuard appData{"APPDATA", QFile::encodeName(QDir::toNativeSeparators(roaming))};
    EnvGuard tempVar{"TEMP", QFile::encodeName(QDir::toNativeSeparators(temp))};
    EnvGuard systemRoot{"SystemRoot", QFile::encodeName(QDir::toNativeSeparators(windows))};
    // The desktop trash (off Windows) is the fixture's own: no test ever empties a real one.
    QString trash = tmp.filePath("data/Trash");
    EnvGuard dataHome{"XDG_DATA_HOME", QFile::encodeName(tmp.filePath("data"))};
    EnvGuard path{"PATH", QFile::encodeName(QDir::toNativeSeparators(bin)) +
                              QDir::listSeparator().toLatin1() + qgetenv("PATH")};

    SystemFixture() {
        makeDir(profile);
        makeDir(bin);
    }

    // A file in the fixture's trash, as the desktop puts it there: under files/ (name may lie
    // inside a trashed folder, "dir/a") with the note of its top entry under info/.
    QString trashed(const QString &name, const QByteArray &content) const {
        const QString entry = trash + "/files/" + name;
        writeFile(entry, content);
        const QString top = name.section(u'/', 0, 0);
        writeFile(trash + "/info/" + top + ".trashinfo",
                  "[Trash Info]\nPath=/home/user/" + top.toUtf8() + "\nDeletionDate=2026-12-01T10:00:00\n");
        return entry;
    }

    // Writes a fake powershell that logs its arguments one per line, prints err on standard
    // error and exits with status. With a gate, it first waits until that file exists.
    void fakePowershell(int status = 0, const QByteArray &err = {}, const QString &gate = {}) {
        QByteArray sh, steps;
        if (!gate.isEmpty()) {
            sh += "while [ ! -e '" + QFile::encodeName(gate) + "' ]; do sleep 0.05; done\n";
            steps += "wait-until " + fakePath(gate) + "\n";
        }
        sh += "printf '%s\\n' \"$@\" > '" + QFile::encodeName(powershellLog) + "'\n";
        steps += "write-args " + fakePath(powershellLog) + "\n";
        // Both fakes end the error line with a newline, as a real tool does.
        if (!err.isEmpty()) {
            sh += "printf '%s\\n' '" + err + "' >&2\n";
            steps += "err " + err + "\n";
        }
        sh += "exit " + QByteArray::number(status) + "\n";
        steps += "exit " + QByteArray::number(status) + "\n";
        writeFakeTool(bin, "powershell", sh, steps);
    }
};

} // namespace quenra::test
