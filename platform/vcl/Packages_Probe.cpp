// Packages: a package's first load, tried in a child process before this one takes it.
//
// Sections: settings · the cache of clean loads · the child · the probe program's side.
//
// A damaged package can pass every check of its file and still crash the process that loads it:
// in the loader's relocations, its static initialisers, its registration or its destructors. So
// the first load of each set of files happens in a short-lived child, which loads, registers and
// unloads the package exactly as the host would and then exits; the host reads how it ended. The
// child is a program of its own (fork then exec, through posix_spawn), never a bare fork of this
// process, which may have threads holding the locks the loader and the allocator need.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vcl/Packages_p.h"
#include "platform/vcl/Sha256.h"
#include "platform/vcl/SysUtils.h"

extern char** environ;

namespace Vcl {

// ---- settings ----
namespace {

int& Timeout() {
    static int Milliseconds = 30000;
    return Milliseconds;
}

}  // namespace

void SetPackageLoadTimeout(int Milliseconds) {
    if (Milliseconds < 1) throw EPackageError(Format(SPackageLoadTimeout, {std::to_string(Milliseconds)}));
    Timeout() = Milliseconds;
}

int PackageLoadTimeout() { return Timeout(); }

// ---- the cache of clean loads ----
std::string PackageCacheFile() {
    std::string Folder;
    if (const char* X = getenv("XDG_CACHE_HOME"); X && X[0] == '/')
        Folder = X;
    else if (const char* H = getenv("HOME"); H && H[0] == '/')
        Folder = std::string(H) + "/.cache";
    else
        return {};
    return Folder + "/qivedit/package-loads";
}

namespace {

constexpr size_t CacheLimit = 1000;  // lines kept, the newest

bool IsKey(const std::string& Line) {
    return Line.size() == 64 && Line.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The keys the cache holds, oldest first; lines that are no key are dropped.
std::vector<std::string> CachedKeys(const std::string& File) {
    std::vector<std::string> Keys;
    std::ifstream In(File);
    for (std::string Line; std::getline(In, Line);)
        if (IsKey(Line)) Keys.push_back(Line);
    return Keys;
}

// A cache that cannot be written costs the next load another child, nothing else.
void Remember(const std::string& File, const std::string& Key) {
    const std::string Folder = File.substr(0, File.rfind('/'));
    mkdir(Folder.substr(0, Folder.rfind('/')).c_str(), 0700);
    mkdir(Folder.c_str(), 0700);
    std::vector<std::string> Keys = CachedKeys(File);
    std::erase(Keys, Key);
    Keys.push_back(Key);
    if (Keys.size() > CacheLimit) Keys.erase(Keys.begin(), Keys.end() - CacheLimit);
    std::string Text;
    for (const std::string& K : Keys) Text += K + "\n";
    std::string Temp = File + ".XXXXXX";
    const int Fd = mkstemp(Temp.data());
    if (Fd < 0) return;
    bool Written = true;
    for (size_t At = 0; Written && At < Text.size();) {
        const ssize_t N = write(Fd, Text.data() + At, Text.size() - At);
        if (N < 0 && errno == EINTR) continue;
        Written = N > 0;
        At += size_t(std::max<ssize_t>(N, 0));
    }
    // Readers see the old file or the new one, never a part of it.
    if (close(Fd) != 0 || !Written || rename(Temp.c_str(), File.c_str()) != 0) unlink(Temp.c_str());
}

// What the child's verdict holds for: the bytes of every file checked and, for the libraries
// loaded by their path (the class library, system libraries), which file it was. False, with the
// reason, when a checked file cannot be read whole.
bool LoadKey(const std::vector<Packages_p::TLoadStep>& Steps, std::string& Key, std::string& Why) {
    TSha256 Sha;
    for (const auto& S : Steps) {
        std::string Line;
        if (S.Checked) {
            TSha256::TDigest D;
            if (!S.Checked->Digest(D)) {
                Why = S.Shown + " cannot be read";
                return false;
            }
            Line = "sha256 " + TSha256::Hex(D);
        } else {
            struct stat St {};
            stat(S.File.c_str(), &St);
            Line = "file " + S.File + " " + std::to_string(St.st_size) + " " + std::to_string(St.st_mtim.tv_sec) + "." +
                   std::to_string(St.st_mtim.tv_nsec);
        }
        Line += "\n";
        Sha.Update(Line.data(), Line.size());
    }
    Key = TSha256::Hex(Sha.Final());
    return true;
}

// ---- the child ----
// The probe lies beside the class library, wherever that is installed.
std::string ProbeProgram() {
    Dl_info Info{};
    std::string Library;
    if (dladdr(reinterpret_cast<void*>(&Packages_p::ProbeMain), &Info) && Info.dli_fname) Library = Info.dli_fname;
    if (Library.empty() || Library[0] != '/') {
        char Buf[4096];
        const ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
        Library.assign(Buf, size_t(std::max<ssize_t>(N, 0)));
    }
    return Library.substr(0, Library.rfind('/') + 1) + QIV_PACKAGE_PROBE;
}

// The child's environment: this one's, so it loads as this process would, except that under
// AddressSanitizer a crash must end the child by its signal, as in a plain build, and its leaks
// are this process's to report when it loads the package itself.
std::vector<std::string> ProbeEnvironment() {
    std::vector<std::string> Env;
    for (char** E = environ; E && *E; ++E) Env.emplace_back(*E);
#if defined(__SANITIZE_ADDRESS__)
    const std::string Signals = "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0";
    auto Asan = std::find_if(Env.begin(), Env.end(), [](const std::string& E) { return E.rfind("ASAN_OPTIONS=", 0) == 0; });
    if (Asan == Env.end())
        Env.push_back("ASAN_OPTIONS=" + Signals);
    else
        *Asan += ":" + Signals;  // the last setting of a flag wins
#endif
    return Env;
}

// How the child ended: loaded cleanly; its registration raised; anything else, a fault.
enum class TEnd { Clean, Raised, Fault };
// The child's report, its first byte the verdict: K clean, X the registration raised, E the
// loader refused, the loader's message following.
constexpr char Clean = 'K', Raised = 'X', LoaderRefused = 'E';

std::string Duration(int Milliseconds) {
    if (Milliseconds % 1000 == 0) return std::to_string(Milliseconds / 1000) + (Milliseconds == 1000 ? " second" : " seconds");
    return std::to_string(Milliseconds) + " ms";
}

int64_t NowMs() {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

// Waits for the child to end, at most Milliseconds; false when it had to be killed. A process that
// ignores SIGCHLD has its children reaped for it: their status reads as 0, and the verdict decides.
bool WaitFor(pid_t Pid, int Milliseconds, int& Status) {
    const int64_t Deadline = NowMs() + Milliseconds;
    const int PidFd = int(syscall(SYS_pidfd_open, Pid, 0));
    bool Ended = false;
    for (int64_t Left; !Ended && (Left = Deadline - NowMs()) > 0;) {
        if (PidFd >= 0) {
            pollfd P{PidFd, POLLIN, 0};
            const int R = poll(&P, 1, int(Left));
            Ended = R > 0 || (R < 0 && errno != EINTR);
        } else {
            // A kernel without process descriptors: look again every few milliseconds.
            const pid_t R = waitpid(Pid, &Status, WNOHANG);
            if (R == Pid) return true;
            Ended = R < 0 && errno != EINTR;
            const timespec Nap{0, 2000000};
            if (!Ended) nanosleep(&Nap, nullptr);
        }
    }
    if (PidFd >= 0) close(PidFd);
    if (!Ended) kill(Pid, SIGKILL);
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    return Ended;
}

// Loads the steps in the probe program. Why names the fault when the end is one.
TEnd Probe(const std::vector<Packages_p::TLoadStep>& Steps, const std::string& Shown, std::string& Why) {
    const std::string Program = ProbeProgram();
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0 || (Pipe[0] = AboveStandardStreams(Pipe[0])) < 0 ||
        (Pipe[1] = AboveStandardStreams(Pipe[1])) < 0) {
        Why = Shown + " cannot be tried in a child process: " + std::strerror(errno);
        return TEnd::Fault;
    }
    std::vector<std::string> Args = {Program, std::to_string(Pipe[1])};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The same descriptor numbers in the child, kept open across its exec.
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], Pipe[1]);
    for (const auto& S : Steps) {
        Args.push_back(S.Checked ? S.Checked->LoaderPath() : S.File);
        if (S.Checked) posix_spawn_file_actions_adddup2(&Actions, S.Checked->Fd(), S.Checked->Fd());
    }
    // Nothing of this process's input, and what the package prints it prints once, in the host.
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    sigset_t None, All;
    sigemptyset(&None);
    sigfillset(&All);
    posix_spawnattr_setsigmask(&Attr, &None);
    posix_spawnattr_setsigdefault(&Attr, &All);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> Env = ProbeEnvironment();
    std::vector<char*> Argv, Envp;
    for (std::string& A : Args) Argv.push_back(A.data());
    for (std::string& E : Env) Envp.push_back(E.data());
    Argv.push_back(nullptr);
    Envp.push_back(nullptr);
    pid_t Pid = 0;
    const int Spawned = posix_spawn(&Pid, Program.c_str(), &Actions, &Attr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
    close(Pipe[1]);
    if (Spawned != 0) {
        close(Pipe[0]);
        Why = Shown + " cannot be tried in a child process: the package probe " + Program + " cannot be started: " +
              std::strerror(Spawned);
        return TEnd::Fault;
    }
    int Status = 0;
    const bool Ended = WaitFor(Pid, Timeout(), Status);
    std::string Report;
    char Buf[4096];
    for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) > 0 && Report.size() < 65536;) Report.append(Buf, size_t(N));
    close(Pipe[0]);
    const char Verdict = Report.empty() ? 0 : Report[0];
    if (!Ended) {
        Why = Shown + " did not finish loading within " + Duration(Timeout()) + " and was stopped";
        return TEnd::Fault;
    }
    if (WIFSIGNALED(Status)) {
        const char* Abbrev = sigabbrev_np(WTERMSIG(Status));
        Why = Shown + " crashed while loading (" +
              (Abbrev ? std::string("SIG") + Abbrev : "signal " + std::to_string(WTERMSIG(Status))) + ")";
        return TEnd::Fault;
    }
    const bool Exited = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    if (Exited && Verdict == Clean) return TEnd::Clean;
    if (Exited && Verdict == Raised) return TEnd::Raised;
    if (Exited && Verdict == LoaderRefused) {
        Why = Packages_p::LoaderMessage(Report.substr(1), Steps);
        return TEnd::Fault;
    }
    Why = Shown + " ended while loading (exit status " + std::to_string(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1) + ")";
    return TEnd::Fault;
}

}  // namespace

namespace Packages_p {

std::string FirstLoadFault(const std::vector<TLoadStep>& Steps, const std::string& Shown) {
    std::string Key, Why;
    if (!LoadKey(Steps, Key, Why)) return Why;
    const std::string Cache = PackageCacheFile();
    if (!Cache.empty()) {
        const std::vector<std::string> Keys = CachedKeys(Cache);
        if (std::find(Keys.begin(), Keys.end(), Key) != Keys.end()) return {};
    }
    switch (Probe(Steps, Shown, Why)) {
        case TEnd::Clean:
            if (!Cache.empty()) Remember(Cache, Key);
            return {};
        case TEnd::Raised: return {};
        case TEnd::Fault: break;
    }
    return Why;
}

// ---- the probe program's side ----
int ProbeMain(int Argc, char** Argv) {
    // A crash here is the expected news now and then: it is told by its signal, not a core file.
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit NoCore{0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    if (Argc < 3) return 2;
    const int Report = std::atoi(Argv[1]);
    std::vector<TLoadStep> Steps;
    for (int I = 2; I < Argc; ++I) Steps.push_back({Argv[I], Argv[I], nullptr, false});
    std::string Error, Verdict(1, Clean);
    if (HMODULE M = OpenSteps(Steps, true, Error); !M)
        Verdict = LoaderRefused + Error;
    else
        try {
            UnloadPackage(RegisterPackage(M, Steps.back().Shown));
        } catch (...) {
            Verdict = Raised;
        }
    if (write(Report, Verdict.data(), Verdict.size()) != ssize_t(Verdict.size()) || Verdict[0] != Clean) _exit(0);
    // Returning runs what is left at exit, the package's destructors among it: a crash there is
    // one while loading too.
    return 0;
}

}  // namespace Packages_p

}  // namespace Vcl
