// A writer for the kill test: posts the row of table t (id 1) over and over, each post setting
// both of its columns to the next "<n>:" value, until it is killed. It writes one byte to its
// standard output once the table is open, so the killer knows the posting has begun.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vcl/DB.h"

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s database\n", Argv[0]);
        return 2;
    }
    try {
        Vcl::TSQLiteTable T(nullptr);
        T.SetDatabaseName(Argv[1]);
        T.SetTableName("t");
        T.Open();
        if (::write(1, "R", 1) != 1) return 1;
        // Long values span several pages, so a kill can land between page writes.
        const std::string Padding(6000, 'x');
        for (long N = std::atol(T.FieldByName("a")->AsString().c_str()) + 1;; ++N) {
            T.Edit();
            const std::string V = std::to_string(N) + ":" + Padding;
            T.FieldByName("a")->SetAsString(V);
            T.FieldByName("b")->SetAsString(V);
            T.Post();
        }
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
}
