// The CLI's console: non-ASCII names must reach a console whole, escape sequences are used only
// where the console acts on them, and the console is handed back as it was found.
#include "../src/cli/console_setup.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

using quenra::cli::ConsoleSetup;

namespace {

// Points the C runtime's standard error at another descriptor for one test, then back.
class StderrSwap {
public:
    explicit StderrSwap(int fd) {
        std::fflush(stderr);
#ifdef _WIN32
        m_saved = _dup(2);
        _dup2(fd, 2);
        m_savedHandle = ::GetStdHandle(STD_ERROR_HANDLE);
        ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
#else
        m_saved = dup(2);
        dup2(fd, 2);
#endif
    }
    ~StderrSwap() {
        std::fflush(stderr);
#ifdef _WIN32
        _dup2(m_saved, 2);
        _close(m_saved);
        ::SetStdHandle(STD_ERROR_HANDLE, m_savedHandle);
#else
        dup2(m_saved, 2);
        close(m_saved);
#endif
    }
    StderrSwap(const StderrSwap &) = delete;
    StderrSwap &operator=(const StderrSwap &) = delete;

private:
    int m_saved = -1;
#ifdef _WIN32
    HANDLE m_savedHandle = nullptr;
#endif
};

#ifdef _WIN32
constexpr const char *noConsole = "no console could be made for this process (wine makes one only for a "
                                  "program started from a terminal)";

// The console the test writes to, as a user's terminal window would be, set up as Windows leaves a
// new one (an OEM code page, no escape processing) and put back as found.
class OwnConsole {
public:
    OwnConsole() {
        // A program started from a terminal already has one (wine gives one only then).
        if (::GetConsoleOutputCP() == 0 && !::AllocConsole())
            return;
        m_handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        DWORD mode = 0;
        if (!::GetConsoleMode(m_handle, &mode)) {
            ::CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
            return;
        }
        m_oldMode = mode;
        m_oldCodePage = ::GetConsoleOutputCP();
        ::SetConsoleMode(m_handle, mode & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
        ::SetConsoleOutputCP(437);
    }
    ~OwnConsole() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::SetConsoleMode(m_handle, m_oldMode);
            ::SetConsoleOutputCP(m_oldCodePage);
        }
        if (m_fd >= 0)
            _close(m_fd);
        else if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    OwnConsole(const OwnConsole &) = delete;
    OwnConsole &operator=(const OwnConsole &) = delete;

    bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_handle; }
    int fd() {
        if (m_fd < 0)
            m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(m_handle), _O_WRONLY);
        return m_fd;
    }
    DWORD mode() const {
        DWORD mode = 0;
        ::GetConsoleMode(m_handle, &mode);
        return mode;
    }
    // The characters of the screen's line `row`, trailing blanks dropped.
    QString line(SHORT row) const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(m_handle, &info);
        std::wstring cells(std::size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(m_handle, cells.data(), DWORD(cells.size()), COORD{0, row}, &read);
        cells.resize(read);
        return QString::fromStdWString(cells).trimmed();
    }
    SHORT cursorRow() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(m_handle, &info);
        return info.dwCursorPosition.Y;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    int m_fd = -1;
    DWORD m_oldMode = 0;
    UINT m_oldCodePage = 0;
};
#else
// A terminal as a user's shell would give one.
class OwnTerminal {
public:
    OwnTerminal() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_fd = open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~OwnTerminal() {
        if (m_fd >= 0)
            close(m_fd);
        if (m_master >= 0)
            close(m_master);
    }
    OwnTerminal(const OwnTerminal &) = delete;
    OwnTerminal &operator=(const OwnTerminal &) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_master = -1;
    int m_fd = -1;
};
#endif

} // namespace

class TestCliConsole : public QObject {
    Q_OBJECT

private slots:
    void bytesGoAsTheyAreOutsideAConsole_data() { textData(); }
    void bytesGoAsTheyAreOutsideAConsole();
    void consoleShowsEveryCharacter_data() { textData(); }
    void consoleShowsEveryCharacter();
    void terminalIsSetUpAndHandedBack();
    void fileGetsNoEscapes();

private:
    static void textData();
};

void TestCliConsole::textData() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("C:\\projects\\app\\build 12.5 MB");
    QTest::newRow("accents") << QStringLiteral("C:\\Users\\Jürgen Größe\\façade\\ñandú.bin");
    QTest::newRow("greek and cyrillic") << QStringLiteral("D:\\Ελληνικά\\Привет мир\\файл.iso");
    QTest::newRow("symbols") << QStringLiteral("✓ cleaned • 3 items — 1,5 GB €");
}

void TestCliConsole::bytesGoAsTheyAreOutsideAConsole() {
    QFETCH(QString, text);
    QTemporaryFile file;
    QVERIFY(file.open());
    const QByteArray utf8 = text.toUtf8();
    // A file or a pipe keeps UTF-8 as written: tools reading the CLI's output expect it.
    std::FILE *stream = std::fopen(QFile::encodeName(file.fileName()).constData(), "wb");
    QVERIFY(stream != nullptr);
    ConsoleSetup::write(stream, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    std::fclose(stream);
    QFile back(file.fileName());
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), utf8);
}

void TestCliConsole::consoleShowsEveryCharacter() {
#ifdef _WIN32
    QFETCH(QString, text);
    OwnConsole console;
    if (!console.ok())
        QSKIP(noConsole);
    std::FILE *stream = _fdopen(_dup(console.fd()), "w");
    QVERIFY(stream != nullptr);
    const SHORT row = console.cursorRow();
    const QByteArray utf8 = text.toUtf8() + '\n';
    ConsoleSetup::write(stream, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    std::fclose(stream);
    // Written through the C runtime in the console's OEM code page, each accented letter would
    // show as two or three other characters.
    QCOMPARE(console.line(row), text);
#else
    QSKIP("only a Windows console reads characters in a code page of its own");
#endif
}

void TestCliConsole::terminalIsSetUpAndHandedBack() {
#ifdef _WIN32
    OwnConsole console;
    if (!console.ok())
        QSKIP(noConsole);
    const DWORD modeBefore = console.mode();
    {
        StderrSwap swap(console.fd());
        {
            ConsoleSetup setup;
            QVERIFY(setup.stderrIsTerminal());
            QCOMPARE(::GetConsoleOutputCP(), UINT(CP_UTF8));
            QVERIFY(setup.stderrTakesEscapes());
            QVERIFY(console.mode() & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
        // The shell that started the CLI gets its console back as it was.
        QCOMPARE(::GetConsoleOutputCP(), UINT(437));
        QCOMPARE(console.mode(), modeBefore);
    }
#else
    OwnTerminal terminal;
    if (!terminal.ok())
        QSKIP("no terminal could be made here");
    StderrSwap swap(terminal.fd());
    ConsoleSetup setup;
    QVERIFY(setup.stderrIsTerminal());
    QVERIFY(setup.stderrTakesEscapes());
#endif
}

void TestCliConsole::fileGetsNoEscapes() {
    QTemporaryFile file;
    QVERIFY(file.open());
#ifdef _WIN32
    const int fd = _open(QFile::encodeName(file.fileName()).constData(), _O_WRONLY | _O_BINARY);
#else
    const int fd = open(QFile::encodeName(file.fileName()).constData(), O_WRONLY);
#endif
    QVERIFY(fd >= 0);
    {
        StderrSwap swap(fd);
        ConsoleSetup setup;
        // Progress lines redrawn with escapes would fill a log file with control characters.
        QVERIFY(!setup.stderrIsTerminal());
        QVERIFY(!setup.stderrTakesEscapes());
    }
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

QTEST_GUILESS_MAIN(TestCliConsole)
#include "tst_cli_console.moc"
