// Opening a PostgreSQL table and scrolling it, on a server this program starts for itself: the
// cost should follow what is shown (one page), not how many rows the table holds. Tables of
// 10,000 and 1,000,000 rows, read by their key (keyset pages) and, for comparison, without a key
// (offset pages of a snapshot, which the server takes whole at open, so that opening costs one
// pass over the rows) and whole through libpq (what loading the table at open would cost).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/vcl/PgDB.h"

namespace {

std::string ConnInfo;

// A stop signal must not leave the server and its folder behind: stop it, then die of the same
// signal. fork, execv and waitpid are safe in a signal handler; the paths are fixed at build time.
extern "C" void StopServerAndDie(int Sig) {
    if (const pid_t Pid = fork(); Pid == 0) {
        char* const Argv[] = {const_cast<char*>(QIVBENCH_PG_SERVER), const_cast<char*>("stop"),
                              const_cast<char*>(QIVBENCH_PG_STATE), nullptr};
        execv(QIVBENCH_PG_SERVER, Argv);
        _exit(127);
    } else if (Pid > 0) {
        while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    signal(Sig, SIG_DFL);
    raise(Sig);
}

// Starts the server for the run and stops it on every way out of main, a stop signal included.
struct TServer {
    bool Up = false;
    TServer() {
        for (const int Sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(Sig, StopServerAndDie);
        Up = std::system((std::string(QIVBENCH_PG_SERVER) + " start " + QIVBENCH_PG_STATE).c_str()) == 0;
        std::ifstream In(QIVBENCH_PG_STATE);
        std::string Dir;
        std::getline(In, Dir);
        Up = Up && !Dir.empty();
        ConnInfo = "host=" + Dir + " user=qiv dbname=postgres";
    }
    ~TServer() { (void)std::system((std::string(QIVBENCH_PG_SERVER) + " stop " + QIVBENCH_PG_STATE).c_str()); }
};

bool Exec(PGconn* C, const std::string& Sql) {
    PGresult* R = PQexec(C, Sql.c_str());
    const bool Ok = PQresultStatus(R) == PGRES_COMMAND_OK || PQresultStatus(R) == PGRES_TUPLES_OK;
    if (!Ok) std::fprintf(stderr, "%s: %s", Sql.c_str(), PQresultErrorMessage(R));
    PQclear(R);
    return Ok;
}

// keyed_N and loose_N (no key) of N rows each: an id, a name and a quantity.
bool MakeTables() {
    PGconn* C = PQconnectdb(ConnInfo.c_str());
    bool Ok = PQstatus(C) == CONNECTION_OK;
    for (const int N : {10000, 1000000}) {
        const std::string S = std::to_string(N);
        Ok = Ok && Exec(C, "CREATE UNLOGGED TABLE keyed_" + S + " (id int PRIMARY KEY, name text, qty int)") &&
             Exec(C, "INSERT INTO keyed_" + S + " SELECT g, 'name ' || g, g % 100 FROM generate_series(1, " + S +
                         ") g") &&
             Exec(C, "CREATE UNLOGGED TABLE loose_" + S + " AS SELECT * FROM keyed_" + S) &&
             Exec(C, "VACUUM ANALYZE keyed_" + S) && Exec(C, "VACUUM ANALYZE loose_" + S);
    }
    PQfinish(C);
    return Ok;
}

struct TOpen {
    Vcl::TPgConnection Conn{nullptr};
    Vcl::TPgTable Table{nullptr};
    TOpen(const std::string& Name) {
        Conn.SetConnectionString(ConnInfo);
        Conn.Open();
        Table.SetConnection(&Conn);
        Table.SetTableName(Name);
    }
};

std::string Name(const char* Kind, const benchmark::State& S) { return Kind + std::to_string(S.range(0)); }

// Open: the first page shown.
void BM_Open(benchmark::State& S, const char* Kind) {
    TOpen O(Name(Kind, S));
    for (auto _ : S) {
        O.Table.Open();
        benchmark::DoNotOptimize(O.Table.FieldByName("name")->AsString());
        O.Table.Close();
    }
}

// Open and go to the last row.
void BM_OpenLast(benchmark::State& S, const char* Kind) {
    TOpen O(Name(Kind, S));
    for (auto _ : S) {
        O.Table.Open();
        O.Table.Last();
        benchmark::DoNotOptimize(O.Table.FieldByName("id")->AsInteger());
        O.Table.Close();
    }
}

// Open, then scroll 1,000 rows (five pages) one row at a time; the time is per row.
void BM_Scroll1000(benchmark::State& S, const char* Kind) {
    TOpen O(Name(Kind, S));
    for (auto _ : S) {
        O.Table.Open();
        for (int I = 0; I < 1000; ++I) O.Table.Next();
        benchmark::DoNotOptimize(O.Table.FieldByName("id")->AsInteger());
        O.Table.Close();
    }
    S.SetItemsProcessed(S.iterations() * 1000);
}

// Open, go to the last row, then scroll 1,000 rows back.
void BM_LastThenBack1000(benchmark::State& S, const char* Kind) {
    TOpen O(Name(Kind, S));
    for (auto _ : S) {
        O.Table.Open();
        O.Table.Last();
        for (int I = 0; I < 1000; ++I) O.Table.Prior();
        benchmark::DoNotOptimize(O.Table.FieldByName("id")->AsInteger());
        O.Table.Close();
    }
}

// The peer: every row through libpq, as a dataset that loads its table at open must.
void BM_LibpqWholeTable(benchmark::State& S) {
    PGconn* C = PQconnectdb(ConnInfo.c_str());
    const std::string Sql = "SELECT id, name, qty FROM keyed_" + std::to_string(S.range(0)) + " ORDER BY id";
    for (auto _ : S) {
        PGresult* R = PQexec(C, Sql.c_str());
        benchmark::DoNotOptimize(PQntuples(R));
        PQclear(R);
    }
    PQfinish(C);
}

void Sizes(benchmark::internal::Benchmark* B) { B->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond); }

BENCHMARK_CAPTURE(BM_Open, keyed, "keyed_")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Open, loose, "loose_")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OpenLast, keyed, "keyed_")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OpenLast, loose, "loose_")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scroll1000, keyed, "keyed_")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scroll1000, loose, "loose_")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_LastThenBack1000, keyed, "keyed_")->Apply(Sizes);
BENCHMARK(BM_LibpqWholeTable)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TServer Server;
    if (!Server.Up) {
        std::fprintf(stderr, "bench_pg_paging: no PostgreSQL server (install the Debian package postgresql)\n");
        return 0;
    }
    if (!MakeTables()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
