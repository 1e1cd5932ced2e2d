// The tests' PostgreSQL server, started once per test run by the pg_server fixture, and a schema
// of the running test's own on it, with SQL run there outside any dataset.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace VclTest {

// The folder holding the server's socket; empty when no server runs (no server binaries, or the
// test program run outside ctest).
inline std::string PgSocketDir() {
    std::ifstream In(QIVTEST_PG_STATE);
    std::string Dir;
    std::getline(In, Dir);
    return Dir;
}

inline const char* const SNoPgServer =
    "no PostgreSQL test server: install the Debian package postgresql and run the tests through ctest";

// A schema named after the process and a counter (tests run in parallel on one server), first on
// the search path of every connection made with ConnectionString, dropped with all it holds after.
class TPgTestSchema {
public:
    TPgTestSchema() : FDir(PgSocketDir()) {
        if (FDir.empty()) return;
        static std::atomic<int> Counter{0};
        FSchema = "qivtest_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++);
        FConn = PQconnectdb(AdminConnectionString().c_str());
        if (PQstatus(FConn) != CONNECTION_OK) {
            ADD_FAILURE() << "cannot connect to the test server: " << PQerrorMessage(FConn);
            return;
        }
        Exec("SET client_min_messages = warning; CREATE SCHEMA " + FSchema + "; SET search_path = " + FSchema);
    }
    ~TPgTestSchema() {
        if (FConn && PQstatus(FConn) == CONNECTION_OK)
            PQclear(PQexec(FConn, ("DROP SCHEMA " + FSchema + " CASCADE").c_str()));
        if (FConn) PQfinish(FConn);
    }
    TPgTestSchema(const TPgTestSchema&) = delete;
    TPgTestSchema& operator=(const TPgTestSchema&) = delete;

    bool Available() const { return !FDir.empty(); }
    const std::string& Schema() const { return FSchema; }
    std::string AdminConnectionString() const { return "host=" + FDir + " user=qiv dbname=postgres"; }
    std::string ConnectionString() const {
        return AdminConnectionString() + " options='-c search_path=" + FSchema + "'";
    }
    PGconn* Admin() const { return FConn; }

    // Runs SQL in the schema; a failure fails the test with the server's message.
    void Exec(const std::string& Sql) const {
        PGresult* R = PQexec(FConn, Sql.c_str());
        const ExecStatusType St = PQresultStatus(R);
        EXPECT_TRUE(St == PGRES_COMMAND_OK || St == PGRES_TUPLES_OK) << Sql << ": " << PQresultErrorMessage(R);
        PQclear(R);
    }

    // The rows of a query, columns joined by '|', NULL as "<null>".
    std::vector<std::string> Query(const std::string& Sql) const {
        PGresult* R = PQexec(FConn, Sql.c_str());
        EXPECT_EQ(PQresultStatus(R), PGRES_TUPLES_OK) << Sql << ": " << PQresultErrorMessage(R);
        std::vector<std::string> Rows;
        for (int I = 0; I < PQntuples(R); ++I) {
            std::string Row;
            for (int J = 0; J < PQnfields(R); ++J) {
                if (J) Row += '|';
                Row += PQgetisnull(R, I, J) ? "<null>" : PQgetvalue(R, I, J);
            }
            Rows.push_back(Row);
        }
        PQclear(R);
        return Rows;
    }

    std::string Scalar(const std::string& Sql) const {
        const auto Rows = Query(Sql);
        return Rows.empty() ? "<error>" : Rows.front().substr(0, Rows.front().find('|'));
    }

private:
    std::string FDir, FSchema;
    PGconn* FConn = nullptr;
};

}  // namespace VclTest
