#include "console_setup.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quenra::cli {

namespace {
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_finished{false};
std::atomic<bool> g_secondEnds{false};

// A terminal that shows escapes as text, or a user who asked for none.
bool plainTextAsked() {
    const char *term = std::getenv("TERM");
    const char *noColor = std::getenv("NO_COLOR");
    return (term && std::strcmp(term, "dumb") == 0) || (noColor && *noColor);
}
} // namespace

bool ConsoleSetup::interrupted() {
    return g_interrupted.load();
}

void ConsoleSetup::finishInterrupt() {
    g_finished.store(true);
}

#ifdef _WIN32

ConsoleSetup::ConsoleSetup() {
    m_terminal = _isatty(_fileno(stderr)) != 0;
    // Without this, UTF-8 bytes of a non-ASCII path show as the console code page's characters.
    const UINT codePage = ::GetConsoleOutputCP();
    if (codePage != 0 && codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        m_oldCodePage = codePage;
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (m_terminal && ::GetConsoleMode(err, &mode)) {
        if (plainTextAsked()) {
            // left as it is: no escapes wanted
        } else if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
            m_escapes = true;
        } else if (::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            m_escapes = true;
            m_oldMode = mode;
            m_modeChanged = true;
        }
    }
}

ConsoleSetup::~ConsoleSetup() {
    std::fflush(stdout);
    std::fflush(stderr);
    // The console outlives this program; the shell that started it gets it back as it was.
    if (m_modeChanged)
        ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), m_oldMode);
    if (m_oldCodePage != 0)
        ::SetConsoleOutputCP(m_oldCodePage);
}

bool ConsoleSetup::stdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

int ConsoleSetup::stderrColumns() const {
    // Cheap enough to ask at every redraw, which also follows a resized window.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!m_terminal || !::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

namespace {
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (g_interrupted.exchange(true) && g_secondEnds.load() && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT))
        ::ExitProcess(130);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns: give the item in hand its few seconds.
        for (int i = 0; i < 45 && !g_finished.load(); ++i)
            ::Sleep(100);
    }
    return TRUE;
}

BOOL WINAPI onConsoleEventIgnored(DWORD event) {
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        for (int i = 0; i < 48 && !g_finished.load(); ++i)
            ::Sleep(100);
    return TRUE;
}
} // namespace

void ConsoleSetup::catchInterrupts(bool secondEnds) {
    g_secondEnds.store(secondEnds);
    // A parent that ignored Ctrl-C passes that on to its children: take it back first.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void ConsoleSetup::ignoreConsoleInterrupts() {
    ::SetConsoleCtrlHandler(onConsoleEventIgnored, TRUE);
}

void ConsoleSetup::write(std::FILE *stream, std::string_view utf8) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        return;
    }
    std::fflush(stream); // what the runtime holds goes first
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), length);
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle, text.data() + done, DWORD(text.size() - done), &written, nullptr) ||
            written == 0)
            return; // a console that takes nothing more has nowhere to report it either
        done += written;
    }
}

#else

void ConsoleSetup::write(std::FILE *stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

namespace {
std::atomic<bool> g_resized{true};
std::atomic<int> g_columns{0};

extern "C" void onResize(int) {
    g_resized.store(true);
}
} // namespace

ConsoleSetup::ConsoleSetup() {
    m_terminal = isatty(fileno(stderr)) != 0;
    m_escapes = m_terminal && !plainTextAsked();
    if (m_terminal) {
        struct sigaction action {};
        action.sa_handler = onResize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &action, nullptr);
    }
}

int ConsoleSetup::stderrColumns() const {
    if (!m_terminal)
        return 0;
    if (g_resized.exchange(false)) {
        struct winsize size {};
        g_columns.store(::ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0);
    }
    return g_columns.load();
}

ConsoleSetup::~ConsoleSetup() = default;

bool ConsoleSetup::stdinIsTerminal() {
    return isatty(fileno(stdin)) != 0;
}

namespace {
extern "C" void onSignal(int) {
    if (g_interrupted.exchange(true) && g_secondEnds.load())
        ::_exit(130);
}
} // namespace

void ConsoleSetup::catchInterrupts(bool secondEnds) {
    g_secondEnds.store(secondEnds);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the answer to the question ends at once.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void ConsoleSetup::ignoreConsoleInterrupts() {
    // The terminal sends Ctrl-C to the whole group, the child included; SIGTERM sent to this
    // process alone is noted so that it can be passed on.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

#endif

} // namespace quenra::cli
