#pragma once

// Virtual disk files and the stand-in tools that play reg, wsl, docker and diskpart, for the
// virtual disk tests.

#include "fake_tool.h"
#include "test_support.h"
#include "vdisks/vhdx_reader.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>

#include <cstring>

namespace quenra::test {

// qemu-img, where the tests run on a system that has it; empty under wine.
inline QString qemuImg() {
#ifdef Q_OS_WIN
    return {};
#else
    return QStandardPaths::findExecutable(QStringLiteral("qemu-img"));
#endif
}

inline bool runQuietly(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A virtual disk made by qemu-img, virtualSize as qemu-img reads it ("1G").
inline bool makeQemuDisk(const QString &path, const QString &format, const QString &virtualSize,
                         const QStringList &options = {}) {
    QStringList args{QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"), format};
    args << options << path << virtualSize;
    return runQuietly(qemuImg(), args);
}

// Writes data into a qemu disk, then zeroes most of it again: the file keeps the blocks, which a
// compaction can give back.
inline bool fillThenZero(const QString &path) {
    const QString io = QStandardPaths::findExecutable(QStringLiteral("qemu-io"));
    return runQuietly(io, {QStringLiteral("-f"), QStringLiteral("vhdx"), QStringLiteral("-c"),
                           QStringLiteral("write -P 0xab 0 96M"), path}) &&
           runQuietly(io, {QStringLiteral("-f"), QStringLiteral("vhdx"), QStringLiteral("-c"),
                           QStringLiteral("write -P 0 0 80M"), path});
}

// A small VHDX written by hand from the published layout, for systems without qemu-img (wine):
// the identifier, two headers (the second current), two region tables and a metadata region at
// 1 MiB holding the Virtual Disk Size item.
inline QByteArray builtVhdx(quint64 virtualSize) {
    constexpr int kKiB = 1024;
    QByteArray file(2 * 1024 * kKiB, '\0');
    auto put32 = [&file](qsizetype at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    auto put64 = [&file](qsizetype at, quint64 v) { qToLittleEndian(v, file.data() + at); };
    auto guid = [&file](qsizetype at, const char *hex) {
        // "8B7CA206-4790-4B9A-B8FE-575F050F886E", stored with its first three fields little-endian.
        const QByteArray b = QByteArray::fromHex(QByteArray(hex).replace('-', ""));
        const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < 16; ++i)
            file[at + i] = b[order[i]];
    };
    auto seal = [&file](qsizetype at, qsizetype size) {
        std::memset(file.data() + at + 4, 0, 4);
        const quint32 crc =
            vdisks::crc32c(reinterpret_cast<const unsigned char *>(file.constData() + at), std::size_t(size));
        qToLittleEndian(crc, file.data() + at + 4);
    };
    std::memcpy(file.data(), "vhdxfile", 8);
    for (int h = 0; h < 2; ++h) {
        const qsizetype at = (64 + 64 * h) * kKiB;
        std::memcpy(file.data() + at, "head", 4);
        put64(at + 8, 10 + h);
        file[at + 66] = 1; // version
        seal(at, 4 * kKiB);
    }
    for (int r = 0; r < 2; ++r) {
        const qsizetype at = (192 + 64 * r) * kKiB;
        std::memcpy(file.data() + at, "regi", 4);
        put32(at + 8, 1);
        guid(at + 16, "8B7CA206-4790-4B9A-B8FE-575F050F886E");
        put64(at + 32, 1024 * kKiB);
        put32(at + 40, 1024 * kKiB);
        put32(at + 44, 1);
        seal(at, 64 * kKiB);
    }
    const qsizetype meta = 1024 * kKiB;
    std::memcpy(file.data() + meta, "metadata", 8);
    file[meta + 10] = 1;
    guid(meta + 32, "2FA54224-CD1B-4876-B211-5DBED83BF4B8");
    put32(meta + 48, 64 * kKiB);
    put32(meta + 52, 8);
    put32(meta + 56, 6);
    put64(meta + 64 * kKiB, virtualSize);
    return file;
}

// Overwrites bytes at offset of a file.
inline void damage(const QString &path, qint64 offset, const QByteArray &bytes = QByteArray(4, '\x5a')) {
    QFile f(path);
    if (f.open(QIODevice::ReadWrite) && f.seek(offset))
        f.write(bytes);
}

// The stand-ins, all in bin/, each appending "tool ARGS" to bin/calls.log:
//   reg:      prints bin/reg.txt
//   wsl:      --list prints bin/running.txt; --shutdown removes it unless bin/keeps-running
//             exists; -d NAME --exec df prints bin/df-NAME.txt; -d NAME -u root: fstrim
//   docker:   info ends with the code in bin/docker.exit (0 when absent); system df prints
//             bin/docker-df.txt
//   diskpart: keeps its script as bin/script-N.txt (N counting its runs), prints two lines, and
//             ends with the code in bin/diskpart.exit; on POSIX it also compacts the disk the
//             script selects with qemu-img convert (to a temporary file, then into place).
//             With bin/diskpart.exit it prints bin/diskpart.err instead and compacts nothing.
inline void writeVDiskTools(const QString &bin) {
    writeFakeTool(
        bin, "reg",
        "d=$(dirname \"$0\"); echo \"reg $*\" >> \"$d/calls.log\"; cat \"$d/reg.txt\" 2>/dev/null\n",
        "append \"{self}/../calls.log\" reg {args}\\n\n"
        "out-file \"{self}/../reg.txt\"\n");
    writeFakeTool(bin, "wsl",
                  "d=$(dirname \"$0\"); echo \"wsl $*\" >> \"$d/calls.log\"\n"
                  "case \"$1\" in\n"
                  "  --list) cat \"$d/running.txt\" 2>/dev/null; exit 0 ;;\n"
                  "  --shutdown) [ -f \"$d/keeps-running\" ] || rm -f \"$d/running.txt\"; exit 0 ;;\n"
                  "  -d) [ \"$3\" = -u ] && exit 0; cat \"$d/df-$2.txt\" 2>/dev/null || exit 1 ;;\n"
                  "esac\n",
                  "append \"{self}/../calls.log\" wsl {args}\\n\n"
                  "if-arg 1 --list out-file \"{self}/../running.txt\"\n"
                  "if-arg 1 --list exit 0\n"
                  "if-arg 1 --shutdown exit-file \"{self}/../keeps-running\"\n"
                  "if-arg 1 --shutdown delete \"{self}/../running.txt\"\n"
                  "if-arg 1 --shutdown exit 0\n"
                  "if-arg 3 -u exit 0\n"
                  "exit-file \"{self}/../df-{arg2}.exit\"\n"
                  "out-file \"{self}/../df-{arg2}.txt\"\n");
    writeFakeTool(bin, "docker",
                  "d=$(dirname \"$0\"); echo \"docker $*\" >> \"$d/calls.log\"\n"
                  "case \"$1\" in\n"
                  "  info) [ -f \"$d/docker.exit\" ] && exit \"$(cat \"$d/docker.exit\")\"; echo 27.1.1 ;;\n"
                  "  system) cat \"$d/docker-df.txt\" ;;\n"
                  "  *) echo \"Total reclaimed space: 0B\" ;;\n"
                  "esac\n",
                  "append \"{self}/../calls.log\" docker {args}\\n\n"
                  "if-arg 1 info exit-file \"{self}/../docker.exit\"\n"
                  "if-arg 1 info out 27.1.1\n"
                  "if-arg 1 system out-file \"{self}/../docker-df.txt\"\n"
                  "out Total reclaimed space: 0B\n");
    writeFakeTool(
        bin, "diskpart",
        "d=$(dirname \"$0\"); echo \"diskpart $*\" >> \"$d/calls.log\"\n"
        "n=$(ls \"$d\" | grep -c '^script-'); cp \"$2\" \"$d/script-$n.txt\"\n"
        "echo '  100 percent completed'\n"
        "if [ -f \"$d/diskpart.exit\" ]; then cat \"$d/diskpart.err\" 2>/dev/null; exit \"$(cat \"$d/diskpart.exit\")\"; "
        "fi\n"
        "disk=$(sed -n 's/^select vdisk file=\"\\(.*\\)\"\\r*$/\\1/p' \"$2\")\n"
        "qemu-img convert -O vhdx \"$disk\" \"$disk.compacting\" && cat \"$disk.compacting\" > \"$disk\" "
        "&& rm \"$disk.compacting\" || exit 4\n"
        "echo 'DiskPart successfully compacted the virtual disk file.'\n",
        "append \"{self}/../calls.log\" diskpart {args}\\n\n"
        "copy \"{arg2}\" \"{self}/../script-0.txt\"\n"
        "out   100 percent completed\n"
        "out-file \"{self}/../diskpart.err\"\n"
        "exit-file \"{self}/../diskpart.exit\"\n"
        "out DiskPart successfully compacted the virtual disk file.\n");
}

// What reg query prints for Lxss with the given subkeys, each "{guid}" and its value lines.
inline QByteArray lxssListing(const QList<std::pair<QString, QStringList>> &keys) {
    const QString root =
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Lxss");
    QString out = QStringLiteral("\r\n") + root +
                  QStringLiteral("\r\n    DefaultDistribution    REG_SZ    {1}\r\n\r\n");
    for (const auto &[key, values] : keys) {
        out += root + u'\\' + key + QStringLiteral("\r\n");
        for (const QString &v : values)
            out += QStringLiteral("    ") + v + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

} // namespace quenra::test
