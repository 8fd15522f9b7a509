#pragma once

// The console the CLI writes to, set up for the whole run: text goes out as UTF-8, and the
// progress line is redrawn with escape sequences only where the console understands them.
// Everything system-specific about the console stays here.

#include <cstdio>
#include <string_view>

namespace quenra::cli {

class ConsoleSetup {
public:
    // On Windows: switches the console's output code page to UTF-8 and asks for virtual
    // terminal processing on standard error; both are put back when this ends.
    ConsoleSetup();
    ~ConsoleSetup();
    ConsoleSetup(const ConsoleSetup &) = delete;
    ConsoleSetup &operator=(const ConsoleSetup &) = delete;

    // Writes UTF-8 text to stream (stdout or stderr). A Windows console is handed the characters
    // themselves: the C runtime may read the bytes again in its own locale's code page on their
    // way there (wine's does), which garbles every non-ASCII name. Elsewhere the bytes go as
    // they are.
    static void write(std::FILE *stream, std::string_view utf8);

    // Whether standard error is a terminal at all.
    bool stderrIsTerminal() const { return m_terminal; }
    // Whether it acts on escape sequences such as "erase the line" and is not asked to go
    // without them (TERM=dumb, NO_COLOR).
    bool stderrTakesEscapes() const { return m_escapes; }
    // Columns of the terminal standard error shows in, asked again after it was resized; 0
    // when not known.
    int stderrColumns() const;
    // Whether standard input is a terminal, where a person can answer a question.
    static bool stdinIsTerminal();

    // From now on Ctrl-C, a closed console window and SIGTERM/SIGHUP do not end the program:
    // they set interrupted(), and the work in hand decides where to stop. A console being
    // closed waits (a few seconds at most, as Windows allows) for finishInterrupt().
    // With secondEnds, a second Ctrl-C ends the program at once (exit 130): for work that
    // changes nothing, where a user who presses again does not want to wait.
    static void catchInterrupts(bool secondEnds = false);
    static bool interrupted();
    static void finishInterrupt();
    // For a program that waits for a child on the same console: the child gets the interrupt
    // itself, so this one only notes it (and, for SIGTERM sent to it alone, passes it on).
    static void ignoreConsoleInterrupts();

private:
    bool m_terminal = false;
    bool m_escapes = false;
    unsigned m_oldCodePage = 0; // 0: left as it was
    unsigned long m_oldMode = 0;
    bool m_modeChanged = false;
};

} // namespace quenra::cli
