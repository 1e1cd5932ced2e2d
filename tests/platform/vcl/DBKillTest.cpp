// A process posting in a loop is killed at random points: after every kill the file passes
// SQLite's integrity check and the row holds one whole post, never a mix of two, and never
// less than a post that was already seen committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/platform/vcl/DBTestSupport.h"

extern char** environ;

namespace {

using namespace VclTest;

// Starts the writer with its standard output on a pipe; returns its pid and the pipe's read end.
pid_t SpawnWriter(const std::string& Db, int& ReadEnd) {
    int Fds[2];
    if (::pipe(Fds) != 0) return -1;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Fds[1], 1);
    posix_spawn_file_actions_addclose(&Actions, Fds[0]);
    std::string Exe = QIVTEST_DB_POST_LOOP;
    char* Args[] = {Exe.data(), const_cast<char*>(Db.c_str()), nullptr};
    pid_t Pid = -1;
    if (posix_spawn(&Pid, Exe.c_str(), &Actions, nullptr, Args, environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Fds[1]);
    ReadEnd = Fds[0];
    return Pid;
}

TEST(DBKillTest, AKilledPosterLeavesEitherTheOldOrTheNewRow) {
    TTestDatabase Db{"qiv_dbkill_"};
    Db.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT); INSERT INTO t VALUES (1, '0:', '0:');");
    std::mt19937 Rng(20261224);
    std::uniform_int_distribution<int> Delay(0, 4000);  // microseconds after the writer is posting
    long Seen = 0;
    for (int Kill = 0; Kill < 200; ++Kill) {
        int ReadEnd = -1;
        const pid_t Pid = SpawnWriter(Db.Path(), ReadEnd);
        ASSERT_GT(Pid, 0);
        char Ready = 0;
        const bool Started = ::read(ReadEnd, &Ready, 1) == 1;
        ::close(ReadEnd);
        if (Started) std::this_thread::sleep_for(std::chrono::microseconds(Delay(Rng)));
        ::kill(Pid, SIGKILL);
        int Status = 0;
        ::waitpid(Pid, &Status, 0);
        ASSERT_TRUE(Started) << "the writer did not start (exit status " << Status << ")";
        ASSERT_EQ(Db.Scalar("PRAGMA integrity_check"), "ok") << "after kill " << Kill;
        const auto Row = Db.Query("SELECT a = b, a FROM t WHERE id = 1");
        ASSERT_EQ(Row.size(), 1u) << "after kill " << Kill;
        ASSERT_EQ(Row[0].substr(0, 2), "1|") << "a mix of two posts after kill " << Kill;
        const long N = std::stol(Row[0].substr(2));
        ASSERT_GE(N, Seen) << "a committed post was lost after kill " << Kill;
        Seen = N;
    }
    EXPECT_GT(Seen, 0) << "no post ever committed";
}

}  // namespace
