/* Packages that pass every check of their file and then misbehave while loading, one way each
   (QIVTEST_MISBEHAVE): the host must refuse them and live on. A well-behaved one (0) appends a
   byte to the file named by QIVTEST_LOAD_LOG at each load, so a test counts the loads. */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#if QIVTEST_MISBEHAVE == 0
__attribute__((constructor)) static void Logged(void) {
    const char* Log = getenv("QIVTEST_LOAD_LOG");
    if (!Log) return;
    const int Fd = open(Log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (Fd >= 0 && write(Fd, "L", 1) == 1) close(Fd);
}
#elif QIVTEST_MISBEHAVE == 1
__attribute__((constructor)) static void CrashInConstructor(void) { raise(SIGSEGV); }
#elif QIVTEST_MISBEHAVE == 3
__attribute__((destructor)) static void CrashInDestructor(void) { abort(); }
#elif QIVTEST_MISBEHAVE == 4
__attribute__((constructor)) static void Hang(void) {
    for (;;) pause();
}
#elif QIVTEST_MISBEHAVE == 5
__attribute__((constructor)) static void ExitInConstructor(void) { _exit(0); }
#endif

void QIV_Register(void) {
#if QIVTEST_MISBEHAVE == 2
    __builtin_trap();
#endif
}
