// Opening a PostgreSQL table and scrolling it, on a server this program starts for itself: the
// cost should follow what is shown (one page), not how many rows the table holds. Tables of
// 10,000 and 1,000,000 rows, read by their key (keyset pages) and, for comparison, without a key
// (offset pages of a snapshot, which the server takes whole at open, so that opening costs one
// pass over the rows), against libpq sending the same statements for the same pages (printed as
// ratios after the run) and reading the whole table (what loading the table at open would cost).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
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

// Open: the first page shown.
void BM_Open(benchmark::State& S, const std::string& Table) {
    TOpen O(Table);
    for (auto _ : S) {
        O.Table.Open();
        benchmark::DoNotOptimize(O.Table.FieldByName("name")->AsString());
        O.Table.Close();
    }
}

// Open and go to the last row.
void BM_OpenLast(benchmark::State& S, const std::string& Table) {
    TOpen O(Table);
    for (auto _ : S) {
        O.Table.Open();
        O.Table.Last();
        benchmark::DoNotOptimize(O.Table.FieldByName("id")->AsInteger());
        O.Table.Close();
    }
}

// Open, then scroll 1,000 rows (five pages) one row at a time.
void BM_Scroll1000(benchmark::State& S, const std::string& Table) {
    TOpen O(Table);
    for (auto _ : S) {
        O.Table.Open();
        for (int I = 0; I < 1000; ++I) O.Table.Next();
        benchmark::DoNotOptimize(O.Table.FieldByName("id")->AsInteger());
        O.Table.Close();
    }
    S.SetItemsProcessed(S.iterations() * 1000);
}

// Open, go to the last row, then scroll 1,000 rows back.
void BM_LastThenBack1000(benchmark::State& S, const std::string& Table) {
    TOpen O(Table);
    for (auto _ : S) {
        O.Table.Open();
        O.Table.Last();
        for (int I = 0; I < 1000; ++I) O.Table.Prior();
        benchmark::DoNotOptimize(O.Table.FieldByName("id")->AsInteger());
        O.Table.Close();
    }
}

// ---- the peers: libpq called directly ----
PGresult* Fetch(PGconn* C, const std::string& Sql, const char* Key = nullptr) {
    PGresult* R = Key ? PQexecParams(C, Sql.c_str(), 1, nullptr, &Key, nullptr, nullptr, 0) : PQexec(C, Sql.c_str());
    if (PQresultStatus(R) != PGRES_TUPLES_OK && PQresultStatus(R) != PGRES_COMMAND_OK)
        std::fprintf(stderr, "%s: %s", Sql.c_str(), PQresultErrorMessage(R));
    return R;
}

// The pages of 201 rows a table with a key reads, with the statements it sends: the first (or
// the last) page, then Pages - 1 pages on from the last key read.
void LibpqPages(PGconn* C, const std::string& Table, bool Back, int Pages) {
    const std::string Select = "SELECT \"id\", \"name\", \"qty\" FROM \"" + Table + "\"";
    const std::string Order = std::string(" ORDER BY \"id\"") + (Back ? " DESC" : "") + " LIMIT 201";
    PGresult* R = Fetch(C, Select + Order);
    for (int P = 1; P < Pages; ++P) {
        // The 201st row is only looked at: the next page starts after the 200th.
        const std::string Key = PQgetvalue(R, std::min(PQntuples(R), 200) - 1, 0);
        PQclear(R);
        R = Fetch(C, Select + " WHERE \"id\" " + (Back ? "<" : ">") + " $1" + Order, Key.c_str());
    }
    benchmark::DoNotOptimize(PQntuples(R));
    PQclear(R);
}

struct TLibpq {
    PGconn* C = PQconnectdb(ConnInfo.c_str());
    ~TLibpq() { PQfinish(C); }
};

// Pages one way: the first page Open shows, the last page Last shows, the six that 1,000 × Next read.
void BM_LibpqPages(benchmark::State& S, const std::string& Table, bool Back, int Pages) {
    TLibpq L;
    for (auto _ : S) LibpqPages(L.C, Table, Back, Pages);
}

// The first page, then backward pages: 1 is the last page, 6 those of 1,000 × Prior from it.
void BM_LibpqFirstThenBack(benchmark::State& S, const std::string& Table, int Pages) {
    TLibpq L;
    for (auto _ : S) {
        LibpqPages(L.C, Table, false, 1);
        LibpqPages(L.C, Table, true, Pages);
    }
}

// A table without a key: the snapshot a held cursor takes, its first page, and its close.
void BM_LibpqSnapshot(benchmark::State& S, const std::string& Table) {
    TLibpq L;
    for (auto _ : S) {
        PQclear(Fetch(L.C, "DECLARE c SCROLL CURSOR WITH HOLD FOR SELECT \"id\", \"name\", \"qty\" FROM \"" + Table +
                               "\""));
        PGresult* R = Fetch(L.C, "FETCH FORWARD 201 FROM c");
        benchmark::DoNotOptimize(PQntuples(R));
        PQclear(R);
        PQclear(Fetch(L.C, "CLOSE c"));
    }
}

// Every row through libpq, as a dataset that loads its table at open must.
void BM_LibpqWholeTable(benchmark::State& S, const std::string& Table) {
    TLibpq L;
    const std::string Sql = "SELECT id, name, qty FROM " + Table + " ORDER BY id";
    for (auto _ : S) PQclear(Fetch(L.C, Sql));
}

const int Sizes[] = {10000, 1000000};

void Register() {
    using Fn = void (*)(benchmark::State&, const std::string&);
    const std::pair<const char*, Fn> Ours[] = {{"BM_Open", BM_Open},
                                               {"BM_OpenLast", BM_OpenLast},
                                               {"BM_Scroll1000", BM_Scroll1000},
                                               {"BM_LastThenBack1000", BM_LastThenBack1000}};
    for (const auto& [Name, F] : Ours)
        for (const char* Kind : {"keyed", "loose"})
            for (const int N : Sizes) {
                if (F == BM_LastThenBack1000 && std::string(Kind) == "loose") continue;
                const std::string Table = Kind + ("_" + std::to_string(N));
                benchmark::RegisterBenchmark((std::string(Name) + "/" + Kind + "/" + std::to_string(N)).c_str(), F,
                                             Table)
                    ->Unit(benchmark::kMillisecond);
            }
    for (const int N : Sizes) {
        const std::string Keyed = "keyed_" + std::to_string(N), Loose = "loose_" + std::to_string(N);
        const std::string At = "/" + std::to_string(N);
        auto Add = [&](const std::string& Name, auto F, auto... Args) {
            benchmark::RegisterBenchmark((Name + At).c_str(), F, Args...)->Unit(benchmark::kMillisecond);
        };
        Add("BM_LibpqFirstPage", BM_LibpqPages, Keyed, false, 1);
        Add("BM_LibpqLastPage", BM_LibpqPages, Keyed, true, 1);
        Add("BM_LibpqFirstAndLastPage", BM_LibpqFirstThenBack, Keyed, 1);
        Add("BM_LibpqForward6Pages", BM_LibpqPages, Keyed, false, 6);
        Add("BM_LibpqFirstThenBack6Pages", BM_LibpqFirstThenBack, Keyed, 6);
        Add("BM_LibpqSnapshot", BM_LibpqSnapshot, Loose);
        Add("BM_LibpqWholeTable", BM_LibpqWholeTable, Keyed);
    }
}

// Markdown, so a run's table can go into bench/README.md as printed: each of ours beside the
// libpq statements that read the same rows. Last alone is Open and Last less Open.
void PrintRatios(const std::map<std::string, double>& Ns) {
    struct TRow {
        const char* Ours;
        const char* Less;  // what to take off ours, or nullptr
        const char* Peer;
    } const Rows[] = {
        {"BM_Open/keyed", nullptr, "BM_LibpqFirstPage"},
        {"BM_OpenLast/keyed", "BM_Open/keyed", "BM_LibpqLastPage"},
        {"BM_OpenLast/keyed", nullptr, "BM_LibpqFirstAndLastPage"},
        {"BM_Scroll1000/keyed", nullptr, "BM_LibpqForward6Pages"},
        {"BM_LastThenBack1000/keyed", nullptr, "BM_LibpqFirstThenBack6Pages"},
        {"BM_Open/loose", nullptr, "BM_LibpqSnapshot"},
    };
    auto Find = [&](const char* Name, int N) {
        const auto It = Name ? Ns.find(std::string(Name) + "/" + std::to_string(N)) : Ns.end();
        return It == Ns.end() ? -1.0 : It->second;
    };
    std::printf("\nMedians of real time, ms\n\n| ours | libpq | 10k ours | 10k libpq | 10k ratio | 1M ours | 1M libpq "
                "| 1M ratio |\n|---|---|--:|--:|--:|--:|--:|--:|\n");
    for (const TRow& R : Rows) {
        std::printf("| %s%s%s | %s |", R.Ours, R.Less ? " − " : "", R.Less ? R.Less : "", R.Peer);
        for (const int N : Sizes) {
            const double A = Find(R.Ours, N) - (R.Less ? Find(R.Less, N) : 0), B = Find(R.Peer, N);
            if (Find(R.Ours, N) < 0 || (R.Less && Find(R.Less, N) < 0) || B <= 0) {
                std::printf(" – | – | – |");
                continue;
            }
            std::printf(" %.3f | %.3f | %.2f |", A / 1e6, B / 1e6, A / B);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    auto Given = [&](const char* Flag) {
        return std::any_of(argv + 1, argv + argc,
                           [&](const char* A) { return std::strncmp(A, Flag, std::strlen(Flag)) == 0; });
    };
    const bool Console = !Given("--benchmark_format=") || Given("--benchmark_format=console");
    const bool Colour =
        Console && isatty(STDOUT_FILENO) && !Given("--benchmark_color=false") && !Given("--benchmark_color=no");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TServer Server;
    if (!Server.Up) {
        std::fprintf(stderr, "bench_pg_paging: no PostgreSQL server (install the Debian package postgresql)\n");
        return 0;
    }
    if (!MakeTables()) return 1;
    Register();
    if (Console) {
        TRatioReporter Reporter(Colour);
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        PrintRatios(Reporter.Ns);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
