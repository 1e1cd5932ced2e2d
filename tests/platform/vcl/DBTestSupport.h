// A database file of the running test's own, and SQL run on it outside any dataset.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace VclTest {

// In the temp dir, named after the running test and the process (two builds may run the same
// test at once); absent before the test, removed after it with its journal.
class TTestDatabase {
public:
    explicit TTestDatabase(const std::string& Prefix)
        : FPath((std::filesystem::temp_directory_path() / (Prefix + FileName(TestName()) + "_" + std::to_string(::getpid()) + ".db"))
                    .string()) {
        Remove();
    }
    ~TTestDatabase() { Remove(); }
    TTestDatabase(const TTestDatabase&) = delete;
    TTestDatabase& operator=(const TTestDatabase&) = delete;

    const std::string& Path() const { return FPath; }

    void Remove() const {
        for (const char* Suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(FPath + Suffix);
    }

    // Runs SQL on the file (creating it); a failure fails the test with SQLite's message.
    void Exec(const std::string& Sql) const {
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open(FPath.c_str(), &Db), SQLITE_OK);
        sqlite3_busy_timeout(Db, 5000);  // a writer of the test may still hold the file
        char* Err = nullptr;
        const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Err);
        const std::string Msg = Err ? Err : "";
        sqlite3_free(Err);
        sqlite3_close(Db);
        ASSERT_EQ(Rc, SQLITE_OK) << Msg;
    }

    // The rows of a query, columns joined by '|', NULL as "<null>".
    std::vector<std::string> Query(const std::string& Sql) const {
        sqlite3* Db = nullptr;
        EXPECT_EQ(sqlite3_open(FPath.c_str(), &Db), SQLITE_OK);
        sqlite3_busy_timeout(Db, 5000);
        sqlite3_stmt* St = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(Db, Sql.c_str(), -1, &St, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
        std::vector<std::string> Rows;
        while (St && sqlite3_step(St) == SQLITE_ROW) {
            std::string R;
            for (int I = 0; I < sqlite3_column_count(St); ++I) {
                if (I) R += '|';
                const auto* Txt = sqlite3_column_text(St, I);
                R += Txt ? reinterpret_cast<const char*>(Txt) : "<null>";
            }
            Rows.push_back(R);
        }
        sqlite3_finalize(St);
        sqlite3_close(Db);
        return Rows;
    }

    // The first column of the first row, "<error>" when there is none.
    std::string Scalar(const std::string& Sql) const {
        const auto Rows = Query(Sql);
        return Rows.empty() ? "<error>" : Rows.front().substr(0, Rows.front().find('|'));
    }

private:
    static std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    // A parameterised test's name holds a '/', which is no part of a file name.
    static std::string FileName(std::string Name) {
        for (char& C : Name)
            if (C == '/') C = '_';
        return Name;
    }

    std::string FPath;
};

}  // namespace VclTest
