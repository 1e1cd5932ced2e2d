// The tests' main: GoogleTest's own, except that a run whose filter matches no test fails, so a
// command with a mistyped filter cannot pass for a run that tested something.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    if (GTEST_FLAG_GET(list_tests)) return Result;
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "%s: no test matches the filter '%s'\n", argv[0], GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return Result;
}
