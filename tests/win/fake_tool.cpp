// A stand-in for an outside program on Windows. Copied as <name>.exe into a test's folder on
// PATH, it follows the lines of <name>.fake beside it, one step a line, and ends with the exit
// code they give (0 by default). Wine's cmd.exe lacks too much of the real one for batch-file
// fakes, so the few things the tests' fakes do are done here:
//
//   wait-while PATH | wait-until PATH      poll every 20 ms while PATH exists / until it does
//   write PATH TEXT | append PATH TEXT     TEXT with {cwd} {name} {args} {argc} {argN} {self} and \n
//   write-args PATH PREFIX | append-args PATH PREFIX   PREFIX + each argument, a line each
//   out TEXT | err TEXT                    TEXT (blanks kept) to standard output / error
//   out-file PATH | err-file PATH          a file's bytes, when it exists
//   delete PATH | delete-tree PATH         a file / a folder with all it holds, when it exists
//   copy PATH TO                           a file's bytes to TO, when it exists
//   exit N | exit-file PATH                end now with N / with the number in PATH, if it exists
//   if-name PREFIX STEP                    STEP when the working folder's name starts with PREFIX
//   if-arg N VALUE STEP                    STEP when argument N equals VALUE (case-insensitive)
//
// PATH is relative to the working folder unless absolute; a token with blanks is quoted "…".
// {cwd} is the working folder with '/' separators, {name} its last part, {self} this program's
// path without ".exe".

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;

struct Context {
    std::vector<std::string> args;
    std::string cwd, name, self;
};

std::string utf8(const std::wstring &w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string &s) {
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

// The next token of line from pos: "quoted" or up to a blank.
std::string token(const std::string &line, std::size_t &pos) {
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    std::string out;
    if (pos < line.size() && line[pos] == '"') {
        const std::size_t end = line.find('"', pos + 1);
        out = line.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        pos = end == std::string::npos ? line.size() : end + 1;
    } else {
        const std::size_t end = line.find(' ', pos);
        out = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? line.size() : end;
    }
    return out;
}

std::string rest(const std::string &line, std::size_t pos) {
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    return line.substr(pos);
}

std::string expand(const std::string &text, const Context &c) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
            continue;
        }
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find('}', i);
        if (end == std::string::npos) {
            out += text.substr(i);
            break;
        }
        const std::string key = text.substr(i + 1, end - i - 1);
        if (key == "cwd")
            out += c.cwd;
        else if (key == "name")
            out += c.name;
        else if (key == "self")
            out += c.self;
        else if (key == "argc")
            out += std::to_string(c.args.size());
        else if (key == "args") {
            for (std::size_t a = 0; a < c.args.size(); ++a)
                out += (a ? " " : "") + c.args[a];
        } else if (key.rfind("arg", 0) == 0) {
            const std::size_t n = std::stoul(key.substr(3));
            if (n >= 1 && n <= c.args.size())
                out += c.args[n - 1];
        } else {
            out += "{" + key + "}";
        }
        i = end;
    }
    return out;
}

fsys::path pathOf(const std::string &p) { return fsys::path(wide(p)); }

bool exists(const std::string &p) {
    std::error_code ec;
    return fsys::exists(pathOf(p), ec);
}

std::string readFile(const std::string &p) {
    std::ifstream in(pathOf(p), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string &p, const std::string &text, bool append) {
    std::ofstream out(pathOf(p), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << text;
}

bool equalsNoCase(const std::string &a, const std::string &b) {
    return CompareStringOrdinal(wide(a).c_str(), -1, wide(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Runs one step; returns true and sets code when the step ends the program.
bool step(const std::string &line, const Context &c, int &code) {
    std::size_t pos = 0;
    const std::string op = token(line, pos);
    if (op.empty() || op[0] == '#')
        return false;
    if (op == "if-name" || op == "if-arg") {
        bool match;
        if (op == "if-name") {
            const std::string prefix = token(line, pos);
            match = c.name.rfind(prefix, 0) == 0;
        } else {
            const std::size_t n = std::stoul(token(line, pos));
            const std::string value = token(line, pos);
            match = n >= 1 && n <= c.args.size() && equalsNoCase(c.args[n - 1], value);
        }
        return match && step(rest(line, pos), c, code);
    }
    if (op == "exit") {
        code = std::stoi(token(line, pos));
        return true;
    }
    if (op == "out" || op == "err") {
        // Only the one blank after the step's name goes: the text may begin with blanks.
        const std::string text = expand(line.substr(std::min(line.size(), pos + 1)), c) + "\n";
        std::FILE *to = op == "out" ? stdout : stderr;
        // At once, as a shell's echo does: a step that waits next must not hold it back.
        std::fwrite(text.data(), 1, text.size(), to);
        std::fflush(to);
        return false;
    }
    const std::string path = expand(token(line, pos), c);
    if (op == "wait-while" || op == "wait-until") {
        while (exists(path) == (op == "wait-while"))
            Sleep(20);
    } else if (op == "write" || op == "append") {
        put(path, expand(rest(line, pos), c), op == "append");
    } else if (op == "write-args" || op == "append-args") {
        const std::string prefix = expand(rest(line, pos), c);
        std::string text;
        for (const std::string &a : c.args)
            text += prefix + a + "\n";
        put(path, text, op == "append-args");
    } else if (op == "out-file" || op == "err-file") {
        if (exists(path)) {
            const std::string text = readFile(path);
            std::FILE *to = op == "out-file" ? stdout : stderr;
            std::fwrite(text.data(), 1, text.size(), to);
            std::fflush(to);
        }
    } else if (op == "copy") {
        const std::string to = expand(token(line, pos), c);
        if (exists(path))
            put(to, readFile(path), false);
    } else if (op == "delete" || op == "delete-tree") {
        std::error_code ec;
        if (op == "delete")
            fsys::remove(pathOf(path), ec);
        else
            fsys::remove_all(pathOf(path), ec);
    } else if (op == "exit-file") {
        if (exists(path)) {
            code = std::stoi(readFile(path));
            return true;
        }
    } else {
        std::fprintf(stderr, "fake_tool: unknown step '%s'\n", op.c_str());
        code = 126;
        return true;
    }
    return false;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    // Lines end as the test wrote them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    Context c;
    for (int i = 1; i < argc; ++i)
        c.args.push_back(utf8(argv[i]));
    wchar_t own[32768];
    const DWORD n = GetModuleFileNameW(nullptr, own, 32768);
    std::wstring self(own, n);
    if (self.size() > 4 && _wcsicmp(self.c_str() + self.size() - 4, L".exe") == 0)
        self.resize(self.size() - 4);
    c.self = utf8(self);
    std::error_code ec;
    const fsys::path cwd = fsys::current_path(ec);
    c.cwd = utf8(cwd.generic_wstring());
    c.name = utf8(cwd.filename().wstring());

    std::ifstream script(fsys::path(self + L".fake"), std::ios::binary);
    if (!script) {
        std::fprintf(stderr, "fake_tool: no %s.fake\n", c.self.c_str());
        return 127;
    }
    std::string line;
    int code = 0;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (step(line, c, code))
            break;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
