#pragma once

// Fixture trees and a fake `flutter` for the project scanner, hub and command-line tests.

#include "fake_tool.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>

namespace quenra::test {

inline const QByteArray kFlutterPubspec = "name: demo\ndependencies:\n  flutter:\n    sdk: flutter\n";

// Under base/tree: projects nested in projects, a plain Dart package, projects inside build/
// and .dart_tool/ (never found), a project without build/, a folder link to a project
// outside the tree, a pubspec that is not UTF-8 and one that is a link. Returns the projects
// a scan of base/tree must find: path -> build size.
inline QHash<QString, qint64> makeProjectTree(const QString &base) {
    const QString root = base + QStringLiteral("/tree");
    const QString outside = base + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/big.bin"), 50000);
    writeFile(outside + QStringLiteral("/proj/pubspec.yaml"), kFlutterPubspec);
    writeFile(outside + QStringLiteral("/proj/build/out.bin"), 700);

    writeFile(root + QStringLiteral("/app/pubspec.yaml"), kFlutterPubspec);
    // Build outputs blocks apart, so that what they hold on disk orders them as their lengths do.
    writeFile(root + QStringLiteral("/app/build/app.dill"), 100000);
    writeFile(root + QStringLiteral("/app/build/sub/x.so"), 234);
    makeLink(outside + QStringLiteral("/big.bin"), root + QStringLiteral("/app/build/big-link"));
    writeFile(root + QStringLiteral("/app/build/nested/pubspec.yaml"), kFlutterPubspec);
    writeFile(root + QStringLiteral("/app/.dart_tool/pkg/pubspec.yaml"), kFlutterPubspec);
    writeFile(root + QStringLiteral("/app/lib/main.dart"), 99);
    writeFile(root + QStringLiteral("/app/example/pubspec.yaml"), kFlutterPubspec);
    writeFile(root + QStringLiteral("/app/example/build/e.bin"), 30000);
    writeFile(root + QStringLiteral("/Deep/a/b/Zeta/pubspec.yaml"), kFlutterPubspec);
    writeFile(root + QStringLiteral("/Deep/a/b/Zeta/build/z.bin"), 10000);
    writeFile(root + QStringLiteral("/nobuild/pubspec.yaml"), kFlutterPubspec);
    writeFile(root + QStringLiteral("/plain/pubspec.yaml"),
              QByteArray("name: plain\nenvironment:\n  sdk: '>=3.0.0'\n"));
    writeFile(root + QStringLiteral("/plain/build/p.bin"), 400);
    writeFile(root + QStringLiteral("/badutf8/pubspec.yaml"),
              QByteArray("name: \xff\xfe\n    sdk: flutter\n"));
    writeFile(root + QStringLiteral("/badutf8/build/q.bin"), 10);
    makeDir(root + QStringLiteral("/linkedspec"));
    makeLink(root + QStringLiteral("/app/pubspec.yaml"), root + QStringLiteral("/linkedspec/pubspec.yaml"));
    makeLink(outside, root + QStringLiteral("/outside-link"));

    const auto at = [&root](const char *rel) { return QDir::toNativeSeparators(root + QLatin1String(rel)); };
    // A build size is the blocks of the files in build/: app's holds two files and the nested
    // pubspec; the link adds nothing.
    const auto build = [&root](const char *rel) { return bytesOnDisk(root + QLatin1String(rel) + "/build"); };
    return {{at("/app"), build("/app")},
            {at("/app/example"), build("/app/example")},
            {at("/Deep/a/b/Zeta"), build("/Deep/a/b/Zeta")},
            {at("/nobuild"), 0}};
}

// base/hot with 75 direct entries: 40 folders, each holding files in nested folders and a
// link to a large file outside, and 35 files, all of distinct sizes. Returns every entry's
// expected size (links not followed), keyed by path: the lengths of the files, what Explorer
// calls Size (their bytes on disk are bytesOnDisk's).
inline QHash<QString, qint64> makeHotspotTree(const QString &base) {
    const QString root = base + QStringLiteral("/hot");
    const QString outsideFile = base + QStringLiteral("/hot-outside.bin");
    writeFile(outsideFile, 900000);
    QHash<QString, qint64> sizes;
    for (int i = 0; i < 40; ++i) {
        const QString dir = root + QStringLiteral("/dir%1").arg(i);
        const qint64 a = 100 + 37 * i, b = 11 * i;
        writeFile(dir + QStringLiteral("/a.bin"), a);
        writeFile(dir + QStringLiteral("/n/m/b.bin"), b);
        makeLink(outsideFile, dir + QStringLiteral("/n/big-link"));
        sizes.insert(QDir::toNativeSeparators(dir), a + b);
    }
    for (int i = 0; i < 35; ++i) {
        const QString file = root + QStringLiteral("/file%1.dat").arg(i);
        const qint64 size = 133 + 41 * i;
        writeFile(file, size);
        sizes.insert(QDir::toNativeSeparators(file), size);
    }
    return sizes;
}

} // namespace quenra::test
