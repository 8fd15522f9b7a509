// Every program of the MinGW build links this through quenra_core, with main wrapped
// (-Wl,--wrap=main, set in src/core/CMakeLists.txt).
//
// Why: a thread that ends runs the C++ runtime's per-thread destructors while it holds a read
// lock on winpthreads' table of thread keys. At process exit libstdc++ deletes its own thread key,
// which takes that lock for writing. After a fast scan with the network and worker pools in use
// that lock has been found with readers counted that no living thread held, and the exit waited
// for them for ever: every test had passed, the process never ended. Once main has returned
// everything of ours is destroyed and written out, so the process ends there, before the
// runtime's own tear-down.

#ifdef __MINGW32__

#include <cstdio>

#include <windows.h>

extern "C" int __real_main(int argc, char **argv, char **envp);

extern "C" int __wrap_main(int argc, char **argv, char **envp) {
    const int status = __real_main(argc, argv, envp);
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}

#endif
