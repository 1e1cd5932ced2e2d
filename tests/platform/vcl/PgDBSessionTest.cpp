// The PostgreSQL session against a real server: every round trip to a server process that stopped
// (SIGSTOP) ends after the connection's Timeout and Reconnect goes on; a commit left unanswered
// says its outcome is unknown; a server that never answers a connection; reading by offset in
// one snapshot whatever another session changes; a connection string libpq cannot read refused
// without showing it; Timeout in form files.
//
// Sections: fixture · stalled servers · snapshots · connection strings and the timeout in form files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/PgDB.h"
#include "platform/vcl/Streaming.h"
#include "tests/platform/vcl/PgTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- fixture ----
class PgSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!S.Available()) GTEST_SKIP() << SNoPgServer;
        Connect(TPgConnection::DefaultTimeout);
    }
    void Connect(int32_t Timeout) {
        Conn = std::make_unique<TPgConnection>(nullptr);
        Conn->SetConnectionString(S.ConnectionString());
        Conn->SetTimeout(Timeout);
    }
    std::unique_ptr<TPgDataSet> MakeTable(const std::string& Name) {
        auto X = std::make_unique<TPgTable>(nullptr);
        X->SetTableName(Name);
        X->SetConnection(Conn.get());
        return X;
    }
    std::unique_ptr<TPgDataSet> MakeQuery(const std::string& Sql) {
        auto X = std::make_unique<TPgQuery>(nullptr);
        X->SetSQL(Sql);
        X->SetConnection(Conn.get());
        return X;
    }
    // The cursors the connection's own session holds.
    std::string SessionCursors() const {
        PGresult* R = PQexec(Conn->Handle(), "SELECT count(*) FROM pg_cursors");
        const std::string N = PQresultStatus(R) == PGRES_TUPLES_OK ? PQgetvalue(R, 0, 0) : PQresultErrorMessage(R);
        PQclear(R);
        return N;
    }

    TPgTestSchema S;
    std::unique_ptr<TPgConnection> Conn;
};

// The values of a dataset's column v from the current row to the end, or back to the start.
std::vector<int> ReadOn(TDataSet* D, bool Back = false) {
    std::vector<int> Seen;
    for (; Back ? !D->Bof() : !D->Eof(); Back ? D->Prior() : D->Next()) {
        const int V = int(D->FieldByName("v")->AsInteger());
        if (Back)
            Seen.insert(Seen.begin(), V);
        else
            Seen.push_back(V);
    }
    return Seen;
}

std::vector<int> Range(int From, int To) {
    std::vector<int> R(size_t(To - From + 1));
    std::iota(R.begin(), R.end(), From);
    return R;
}

// ---- stalled servers ----
// A process held stopped (SIGSTOP) until Resume or destruction, and at the latest after a minute,
// so that neither a failing test nor a client that would wait for ever leaves the server stopped.
class TStoppedProcess {
public:
    explicit TStoppedProcess(int Pid) : FPid(Pid) {
        FWatchdog = std::thread([this] {
            std::unique_lock<std::mutex> Lock(FMutex);
            FWake.wait_for(Lock, std::chrono::minutes(1), [this] { return FResumed; });
            ::kill(FPid, SIGCONT);
        });
        ::kill(FPid, SIGSTOP);
        // The signal takes effect asynchronously: a statement sent before would still be answered.
        for (int I = 0; I < 10000 && State() != 'T'; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(State(), 'T') << "process " << FPid << " did not stop";
    }
    ~TStoppedProcess() { Resume(); }
    TStoppedProcess(const TStoppedProcess&) = delete;
    TStoppedProcess& operator=(const TStoppedProcess&) = delete;

    void Resume() {
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FResumed = true;
        }
        FWake.notify_all();
        if (FWatchdog.joinable()) FWatchdog.join();
        ::kill(FPid, SIGCONT);
    }

private:
    // The state letter of /proc/PID/stat: after the name in parentheses, which may hold spaces.
    char State() const {
        std::ifstream In("/proc/" + std::to_string(FPid) + "/stat");
        std::string Stat((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        const size_t P = Stat.rfind(')');
        return P != std::string::npos && P + 2 < Stat.size() ? Stat[P + 2] : '?';
    }

    int FPid;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FResumed = false;
    std::thread FWatchdog;
};

// The session's server process stops while idle. Each kind of round trip then gives up after the
// connection's Timeout with a message naming it, the session counts as lost, and what was typed
// stays; once the process goes on, Reconnect (or Close and Open, where nothing is being edited)
// and the same step again succeed.
TEST_F(PgSessionTest, EveryRoundTripToAStoppedServerEndsAtTheTimeoutAndReconnectingGoesOn) {
    S.Exec("CREATE TABLE t (id int PRIMARY KEY, name text); CREATE TABLE loose (v int);"
           "INSERT INTO t SELECT g, 'r' || g FROM generate_series(1, 5) g;"
           "INSERT INTO loose SELECT g FROM generate_series(1, 5) g;");
    std::unique_ptr<TPgDataSet> D;
    auto Typed = [&] {
        EXPECT_EQ(D->State(), dsEdit);
        EXPECT_EQ(D->FieldByName("name")->AsString(), "typed") << "nothing typed is lost";
    };
    struct Case {
        const char* What;
        std::function<void()> Prepare, Step, AfterFailure, AfterSuccess;
        bool Reopen = false;  // the way on: Close and Open rather than Reconnect
    };
    const Case Cases[] = {
        {"post",
         [&] {
             D = MakeTable("t");
             D->Open();
             D->Edit();
             D->FieldByName("name")->SetAsString("typed");
         },
         [&] { D->Post(); }, Typed,
         [&] { EXPECT_THAT(S.Query("SELECT name FROM t WHERE id = 1"), ElementsAre("typed")); }},
        {"next page",
         [&] {
             D = MakeTable("t");
             D->SetPageSize(2);
             D->Open();
             D->Next();
         },
         [&] { D->Next(); }, [] {}, [&] { EXPECT_EQ(D->FieldByName("id")->AsInteger(), 3); }},
        {"refresh",
         [&] {
             (D = MakeTable("t"))->Open();
             S.Exec("UPDATE t SET name = 'changed' WHERE id = 1");
         },
         [&] { D->Refresh(); }, [] {}, [&] { EXPECT_EQ(D->FieldByName("name")->AsString(), "changed"); }},
        {"refresh of a snapshot", [&] { (D = MakeTable("loose"))->Open(); }, [&] { D->Refresh(); }, [] {},
         [&] { EXPECT_EQ(ReadOn(D.get()), Range(1, 5)); }},
        {"open",
         [&] {
             D = MakeQuery("SELECT v FROM loose ORDER BY v");
             Conn->Open();
         },
         [&] { D->Open(); }, [&] { EXPECT_FALSE(D->Active()); }, [&] { EXPECT_EQ(ReadOn(D.get()), Range(1, 5)); }},
        {"open, then the connection closed and opened",
         [&] {
             D = MakeQuery("SELECT v FROM loose ORDER BY v");
             Conn->Open();
         },
         [&] { D->Open(); }, [] {}, [&] { EXPECT_EQ(ReadOn(D.get()), Range(1, 5)); }, true},
    };
    for (const Case& C : Cases) {
        Connect(300);
        C.Prepare();
        {
            TStoppedProcess Stopped(Conn->BackendPID());
            const auto Start = std::chrono::steady_clock::now();
            try {
                C.Step();
                ADD_FAILURE() << C.What << ": answered by a stopped server";
            } catch (const EPgDatabaseError& E) {
                EXPECT_THAT(E.what(), HasSubstr("time limit of 300 ms")) << C.What;
                EXPECT_THAT(E.what(), HasSubstr("Reconnect")) << C.What;
            }
            // Far beyond the limit, far below the watchdog's minute: a client that waits for ever.
            EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(30)) << C.What;
            EXPECT_FALSE(Conn->Connected()) << C.What;
            C.AfterFailure();
            try {
                C.Step();
                ADD_FAILURE() << C.What << ": a lost session used again";
            } catch (const EPgDatabaseError& E) {
                EXPECT_THAT(E.what(), HasSubstr("lost")) << C.What;
            }
        }
        if (C.Reopen) {
            Conn->Close();
            Conn->Open();
        } else {
            Conn->Reconnect();
        }
        EXPECT_TRUE(Conn->Connected()) << C.What;
        C.Step();
        C.AfterSuccess();
        D.reset();
    }
}

// The commit itself goes unanswered (a deferred trigger runs long in it): the post cannot know
// whether the row was stored, and says so; what was typed stays, and after Reconnect a Refresh
// and the post store it either way.
TEST_F(PgSessionTest, APostWhoseCommitGoesUnansweredSaysItsOutcomeIsUnknown) {
    S.Exec("CREATE TABLE t (id int PRIMARY KEY, name text); INSERT INTO t VALUES (1, 'old');"
           "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql"
           " AS $$ BEGIN PERFORM pg_sleep(2); RETURN NULL; END $$;"
           "CREATE CONSTRAINT TRIGGER slow AFTER UPDATE ON t DEFERRABLE INITIALLY DEFERRED"
           " FOR EACH ROW EXECUTE FUNCTION slow()");
    Connect(300);
    const auto D = MakeTable("t");
    D->Open();
    D->Edit();
    D->FieldByName("name")->SetAsString("typed");
    try {
        D->Post();
        ADD_FAILURE() << "the commit was answered";
    } catch (const EPgDatabaseError& E) {
        EXPECT_THAT(E.what(), HasSubstr("time limit of 300 ms"));
        EXPECT_THAT(E.what(), HasSubstr("may or may not be stored"));
    }
    EXPECT_EQ(D->State(), dsEdit);
    EXPECT_EQ(D->FieldByName("name")->AsString(), "typed");
    Conn->Reconnect();
    S.Exec("DROP TRIGGER slow ON t");
    D->Refresh();
    D->Post();
    EXPECT_THAT(S.Query("SELECT name FROM t"), ElementsAre("typed"));
}

// A server that takes the connection and never says a word (one stopped before it accepted it).
TEST(PgConnectionTest, ConnectingToAServerThatNeverAnswersEndsAtTheTimeout) {
    char Dir[] = "/tmp/qivsilent.XXXXXX";
    ASSERT_NE(::mkdtemp(Dir), nullptr);
    const std::string Path = std::string(Dir) + "/.s.PGSQL.5432";
    const int Listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Addr{};
    Addr.sun_family = AF_UNIX;
    std::snprintf(Addr.sun_path, sizeof Addr.sun_path, "%s", Path.c_str());
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr), 0);
    ASSERT_EQ(::listen(Listener, 4), 0);

    TPgConnection C(nullptr);
    C.SetHost(Dir);
    C.SetPort(5432);
    C.SetUserName("qiv");
    C.SetTimeout(300);
    const auto Start = std::chrono::steady_clock::now();
    try {
        C.Open();
        ADD_FAILURE() << "connected to a silent server";
    } catch (const EPgDatabaseError& E) {
        EXPECT_THAT(E.what(), HasSubstr("Cannot connect to the database"));
        EXPECT_THAT(E.what(), HasSubstr("time limit of 300 ms"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(30));
    EXPECT_FALSE(C.Connected());
    EXPECT_EQ(C.Handle(), nullptr);
    ::close(Listener);
    ::unlink(Path.c_str());
    ::rmdir(Dir);
}

// ---- snapshots ----
// Another session deletes rows already read and rows not yet read, and adds rows, while a table
// without a key and a query are read page by page: the pages still give the rows as they were at
// Open, each once and in order, both ways, and RecordCount counts those; Refresh reads the rows as
// they are now. The server holds one cursor per open dataset, none after Close.
TEST_F(PgSessionTest, ReadingByOffsetKeepsToTheRowsOfOpenUntilRefresh) {
    S.Exec("CREATE TABLE loose (v int)");
    struct Case {
        const char* What;
        std::function<std::unique_ptr<TPgDataSet>()> Make;
    };
    const Case Cases[] = {
        {"no key", [&] { return MakeTable("loose"); }},
        {"query", [&] { return MakeQuery("SELECT v FROM loose ORDER BY v"); }},
    };
    for (const Case& C : Cases) {
        S.Exec("TRUNCATE loose; INSERT INTO loose SELECT g FROM generate_series(1, 100) g");
        const auto D = C.Make();
        D->SetPageSize(10);
        D->Open();
        std::vector<int> Seen;
        for (int I = 0; I < 25; ++I, D->Next()) Seen.push_back(int(D->FieldByName("v")->AsInteger()));
        S.Exec("DELETE FROM loose WHERE v BETWEEN 11 AND 60;"
               "INSERT INTO loose SELECT g FROM generate_series(101, 110) g");
        for (const int V : ReadOn(D.get())) Seen.push_back(V);
        EXPECT_EQ(Seen, Range(1, 100)) << C.What << ": forwards";
        EXPECT_EQ(D->RecordCount(), 100) << C.What;
        D->Last();
        EXPECT_EQ(ReadOn(D.get(), true), Range(1, 100)) << C.What << ": backwards from the end";
        EXPECT_EQ(SessionCursors(), "1") << C.What;

        D->Refresh();
        D->First();
        std::vector<int> Now = ReadOn(D.get());
        std::sort(Now.begin(), Now.end());  // a table without a key has no order of its own
        std::vector<int> Expected = Range(1, 10);
        for (const int V : Range(61, 110)) Expected.push_back(V);
        EXPECT_EQ(Now, Expected) << C.What << ": after Refresh";
        EXPECT_EQ(D->RecordCount(), 60) << C.What;
        EXPECT_EQ(SessionCursors(), "1") << C.What << ": Refresh let go of the old rows";
        D->Close();
        EXPECT_EQ(SessionCursors(), "0") << C.What << ": Close let go of them";
    }
}

// A session lost and made again: the snapshot went with the old one, so the next page is refused
// rather than read from different rows; Refresh reads a new snapshot.
TEST_F(PgSessionTest, ASnapshotLostWithItsSessionIsReadAgainNeverContinued) {
    S.Exec("CREATE TABLE loose (v int); INSERT INTO loose SELECT g FROM generate_series(1, 10) g");
    const auto D = MakeTable("loose");
    D->SetPageSize(3);
    D->Open();
    EXPECT_EQ(S.Scalar("SELECT pg_terminate_backend(" + std::to_string(Conn->BackendPID()) + ")"), "t");
    EXPECT_THROW(D->Last(), EPgDatabaseError);
    Conn->Reconnect();
    for (int I = 0; I < 2; ++I) D->Next();
    try {
        D->Next();
        ADD_FAILURE() << "read on in another snapshot";
    } catch (const EDatabaseError& E) {
        EXPECT_THAT(E.what(), HasSubstr("Refresh"));
    }
    D->Refresh();
    D->First();
    EXPECT_EQ(ReadOn(D.get()), Range(1, 10));
}

// ---- connection strings and the timeout in form files ----
// libpq's complaint quotes the piece of the string it stumbled on, which may be part of a password.
TEST(PgConnectionTest, AConnectionStringLibpqCannotReadIsRefusedWithoutShowingIt) {
    struct Case {
        const char* String;
        const char* Problem;
    };
    const Case Cases[] = {
        {"dbname='unterminated password=SECRET3", "unterminated quoted string"},
        {"host=/tmp password=SECRET4 SECRET5", "missing \"=\" after"},
        {"password=SECRET6 SECRET7=x", "invalid connection option"},
        {"postgresql://qiv:SECRET8@[::1/db", "IPv6 host address"},
        {"postgresql://qiv:SECRET9@h/db?SECRET10", "missing key/value separator"},
    };
    const std::string Kept = "host=/tmp dbname=kept";
    for (const Case& C : Cases) {
        TPgConnection Cn(nullptr);
        Cn.SetConnectionString(Kept);
        try {
            Cn.SetConnectionString(C.String);
            ADD_FAILURE() << C.String << ": taken";
        } catch (const EDatabaseError& E) {
            EXPECT_THAT(E.what(), HasSubstr("Invalid connection string: ")) << C.String;
            EXPECT_THAT(E.what(), HasSubstr(C.Problem)) << C.String;
            EXPECT_THAT(E.what(), Not(HasSubstr("SECRET"))) << C.String;
        }
        EXPECT_EQ(Cn.ConnectionString(), Kept) << C.String << ": the old value stays";
    }

    // In a form file: an error at its line, and nothing of the form made.
    TComponent Root(nullptr);
    Root.SetName("Data");
    auto* Cn = new TPgConnection(&Root);
    Cn->SetName("Db");
    Cn->SetConnectionString(Kept);
    std::string Text = WriteComponentText(&Root);
    const size_t At = Text.find("'" + Kept + "'");
    ASSERT_NE(At, std::string::npos) << Text;
    Text.replace(At, Kept.size() + 2, "'dbname=''unterminated password=SECRET3'");
    const int Line = int(std::count(Text.begin(), Text.begin() + long(At), '\n')) + 1;
    TComponent Read(nullptr);
    try {
        ReadComponentText(Text, &Read);
        ADD_FAILURE() << "read " << Text;
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Line(), Line) << E.what();
        EXPECT_THAT(E.what(), HasSubstr("unterminated quoted string"));
        EXPECT_THAT(E.what(), Not(HasSubstr("SECRET")));
    }
    EXPECT_EQ(Read.FindComponent("Db"), nullptr);
}

// Timeout is written only when it is not the default, read back, refused below 1 ms (in a form file
// too), and reaches the session with the keepalives that TCP sessions use; a setting in the
// connection string wins over those defaults.
TEST_F(PgSessionTest, TheTimeoutIsAFormPropertyAndTcpSessionsKeepAlive) {
    TComponent Root(nullptr);
    Root.SetName("Data");
    auto* Cn = new TPgConnection(&Root);
    Cn->SetName("Db");
    EXPECT_EQ(Cn->Timeout(), 30000);
    EXPECT_THAT(WriteComponentText(&Root), Not(HasSubstr("Timeout")));
    Cn->SetTimeout(1500);
    const std::string Text = WriteComponentText(&Root);
    EXPECT_THAT(Text, HasSubstr("Timeout = 1500"));
    {
        TComponent Read(nullptr);
        ReadComponentText(Text, &Read);
        auto* RC = dynamic_cast<TPgConnection*>(Read.FindComponent("Db"));
        ASSERT_NE(RC, nullptr);
        EXPECT_EQ(RC->Timeout(), 1500);
    }
    for (const int32_t Bad : {0, -1}) {
        EXPECT_THROW(Cn->SetTimeout(Bad), EDatabaseError) << Bad;
        EXPECT_EQ(Cn->Timeout(), 1500) << Bad;
        std::string BadText = Text;
        BadText.replace(BadText.find("1500"), 4, std::to_string(Bad));
        TComponent Read(nullptr);
        EXPECT_THROW(ReadComponentText(BadText, &Read), EReadError) << Bad;
    }

    Conn->SetConnectionString(S.ConnectionString() + " keepalives_idle=7");
    Conn->SetTimeout(1500);
    Conn->Open();
    std::map<std::string, std::string> Options;
    PQconninfoOption* Info = PQconninfo(Conn->Handle());
    for (PQconninfoOption* O = Info; O && O->keyword; ++O)
        if (O->val) Options[O->keyword] = O->val;
    PQconninfoFree(Info);
    EXPECT_EQ(Options["keepalives"], "1");
    EXPECT_EQ(Options["keepalives_idle"], "7") << "the string's own setting";
    EXPECT_EQ(Options["keepalives_interval"], "10");
    EXPECT_EQ(Options["keepalives_count"], "3");
    EXPECT_EQ(Options["tcp_user_timeout"], "1500");
}

}  // namespace
