#pragma once

// A fake Windows profile for the system cleaner: the environment points USERPROFILE,
// LOCALAPPDATA, APPDATA and TEMP (the same folder as LOCALAPPDATA\Temp, as usual) into a
// temporary folder, SystemRoot stands for C:\Windows off Windows, and a fake `powershell`
// comes first on PATH.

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
    EnvGuard path{"PATH", QFile::encodeName(QDir::toNativeSeparators(bin)) +
                              QDir::listSeparator().toLatin1() + qgetenv("PATH")};

    SystemFixture() {
        makeDir(profile);
        makeDir(bin);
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
