// What the X display's tests share: pumping the window system and the server until a condition
// holds (bounded, never a sleep), and running other X programs beside the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/win/DisplayX11.h"
#include "platform/win/User.h"

// Last: Xlib's macros (None, Bool, Status, ...) break the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace X11Test {

// Handles messages and X events until Done holds (or, without Done, until the server has nothing
// more to say for a moment); false on timing out. Without the X display it looks at Done every
// few milliseconds.
inline bool Settle(const std::function<bool()>& Done = nullptr, int TimeoutMs = 10000) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    ::Display* D = Windows::X11Connection();
    for (;;) {
        if (D) XSync(D, False);
        Windows::Testing::ProcessPending();
        if (Done && Done()) return true;
        if (!D && !Done) return true;
        pollfd P{D ? ConnectionNumber(D) : -1, POLLIN, 0};  // without a server: a short pause between looks
        const bool Quiet = !(D && XPending(D)) && poll(&P, 1, Done ? 10 : 100) == 0;
        if (!Done && Quiet) return true;
        if (std::chrono::steady_clock::now() > End) return false;
    }
}

inline bool Have(const char* Program) {
    return std::system(("command -v " + std::string(Program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A program started with sh -c; the test keeps handling events while it runs, since it may be
// talking to the test's own windows.
class TChild {
public:
    explicit TChild(const std::string& Command) {
        const char* Argv[] = {"sh", "-c", Command.c_str(), nullptr};
        if (posix_spawn(&Pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0) Pid = -1;
    }
    ~TChild() {
        if (Pid > 0 && !Done) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Exited() {
        if (Done || Pid <= 0) return true;
        if (waitpid(Pid, &ExitInfo, WNOHANG) == Pid) Done = true;
        return Done;
    }
    // Pumps events until the program ends; its exit status, or -1 when it did not end in time.
    int Wait(int TimeoutMs = 10000) {
        if (!Settle([&] { return Exited(); }, TimeoutMs)) return -1;
        return Pid > 0 && WIFEXITED(ExitInfo) ? WEXITSTATUS(ExitInfo) : -1;
    }
    pid_t Id() const { return Pid; }

private:
    pid_t Pid = -1;
    int ExitInfo = 0;
    bool Done = false;
};

inline std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// A file name of its own for this process under the temporary directory.
inline std::string TempPath(const std::string& Name) {
    const char* Dir = std::getenv("TMPDIR");
    return std::string(Dir && *Dir ? Dir : "/tmp") + "/qiv_x11_" + std::to_string(getpid()) + "_" + Name;
}

}  // namespace X11Test
